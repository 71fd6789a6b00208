// Plays the user in the real web application inside the host (added after the bridge by the test
// host): signs in with GitHub through the system browser, exports the seeded snippet as a PDF,
// reloads the page and finds the library again, and exports the library as JSON. Every step is
// reported to the test as one line; the steps done so far survive a page load in sessionStorage.
(() => {
  if (window.top !== window) return;
  const report = (line) =>
    fetch('/__test_report__', { method: 'POST', body: String(line) }).catch(() => {});
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const done = (step) => sessionStorage.getItem(`driver:${step}`) === 'yes';
  const mark = (step) => sessionStorage.setItem(`driver:${step}`, 'yes');

  const visible = (element) => element.getClientRects().length > 0;
  const byText = (selector, text, root = document) =>
    [...root.querySelectorAll(selector)].find(
      (element) =>
        visible(element) &&
        (element.textContent.trim() === text || element.getAttribute('aria-label') === text),
    );
  async function waitFor(what, find, timeoutMs = 60_000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = find();
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(100);
    }
  }
  // What a mouse click sends, for components that act on pointer or mouse down.
  function click(element) {
    const box = element.getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, composed: true, button: 0, buttons: 1 };
    Object.assign(at, { clientX: box.x + box.width / 2, clientY: box.y + box.height / 2 });
    element.dispatchEvent(
      new PointerEvent('pointerdown', { ...at, pointerType: 'mouse', isPrimary: true }),
    );
    element.dispatchEvent(new MouseEvent('mousedown', at));
    element.focus?.();
    element.dispatchEvent(
      new PointerEvent('pointerup', { ...at, buttons: 0, pointerType: 'mouse', isPrimary: true }),
    );
    element.dispatchEvent(new MouseEvent('mouseup', { ...at, buttons: 0 }));
    element.dispatchEvent(new MouseEvent('click', { ...at, buttons: 0 }));
  }
  const button = (text, root) => () => byText('button, [role="tab"]', text, root);
  const dialog = (title) => () =>
    [...document.querySelectorAll('[role="dialog"]')].find((d) =>
      [...d.querySelectorAll('h2')].some((h) => h.textContent.trim() === title),
    );
  const notice = (text) => () => byText('*', text);

  async function signIn() {
    if (!done('github')) {
      // The page starts at "/" and routes a signed-out user to the auth page.
      const github = await waitFor('the GitHub button', button('GitHub'));
      click(github);
      mark('github');
      report('step: pressed GitHub');
    }
    await waitFor('the workspace at /app', () => location.pathname.startsWith('/app'), 90_000);
    if (!done('signed-in')) {
      mark('signed-in');
      report(`step: signed in at ${location.pathname}`);
    }
  }

  async function exportPdf() {
    if (done('pdf')) return;
    click(
      await waitFor('the seeded snippet in the list', () => byText('*', 'Sorting helpers'), 90_000),
    );
    click(await waitFor('the PDF button', button('Export as PDF')));
    const pdfDialog = await waitFor('the PDF dialog', dialog('Export Snippet as PDF'));
    const exportButton = button('Export PDF', pdfDialog);
    await waitFor(
      'an enabled Export PDF',
      () => exportButton()?.disabled === false && exportButton(),
    );
    click(exportButton());
    await waitFor('the PDF notice', notice('PDF exported successfully!'), 90_000);
    mark('pdf');
    report('step: PDF exported');
  }

  // The library opens again in a new page load (the database file is the page's own while it runs).
  async function reloadOnce() {
    if (!done('reloaded')) {
      mark('reloaded');
      location.reload();
      await new Promise(() => {});
    }
    if (done('shown-after-reload')) return;
    await waitFor('the snippet after a reload', () => byText('*', 'Sorting helpers'), 90_000);
    mark('shown-after-reload');
    report('step: library shown again after a reload');
  }

  async function exportJson() {
    if (done('json')) return;
    click(await waitFor('the settings button', button('User Settings')));
    const settings = await waitFor('the settings dialog', dialog('Settings'));
    click(await waitFor('the Data tab', button('Data', settings)));
    const exportButton = button('Export Snippets as JSON', settings);
    await waitFor(
      'an enabled JSON export',
      () => exportButton()?.disabled === false && exportButton(),
    );
    click(exportButton());
    await waitFor('the JSON notice', notice('Snippets exported successfully'), 60_000);
    mark('json');
    report('step: JSON exported');
  }

  async function main() {
    if (document.readyState === 'loading') {
      await new Promise((resolve) =>
        document.addEventListener('DOMContentLoaded', resolve, { once: true }),
      );
    }
    try {
      await signIn();
      await exportPdf();
      await reloadOnce();
      await exportJson();
      report('step: all done');
    } catch (error) {
      report(`FAIL: ${error?.message ?? error} (at ${location.pathname})`);
    }
  }
  main();
})();
