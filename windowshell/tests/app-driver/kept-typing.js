// Plays the page's side of the kept-typing test in the real web application inside the host
// (added after the bridge by the test host, with `globalThis.__keptTypingStart` naming the start:
// first, second or third). The test itself types with real X key events and closes the window; this
// script opens the snippet, puts the caret where a person would click, asks for the keys it wants
// typed ("type: …" lines), reloads at the planned moment after the last key, and reports what the
// page shows after each reload or start. Every page load also notes in localStorage which of its
// leaving events (pagehide, visibilitychange to hidden) ran, and reports the previous load's notes.
(() => {
  if (window.top !== window) return;
  const start = globalThis.__keptTypingStart;
  const report = (line) =>
    fetch('/__test_report__', { method: 'POST', body: String(line) }).catch(() => {});
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const visible = (element) => element.getClientRects().length > 0;

  async function waitFor(what, find, timeoutMs = 90_000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = find();
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  // The page's leaving events, noted where a closed window's page would have to have written them.
  const leftKey = 'kept-typing:left';
  const left = localStorage.getItem(leftKey) ?? '';
  localStorage.removeItem(leftKey);
  const noteLeaving = (event) => {
    const seen = (localStorage.getItem(leftKey) ?? '').split(',').filter(Boolean);
    if (!seen.includes(event)) localStorage.setItem(leftKey, [...seen, event].join(','));
  };
  addEventListener('pagehide', () => noteLeaving('pagehide'));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') noteLeaving('visibilitychange');
  });

  const session = {
    get: (key) => sessionStorage.getItem(`kept-typing:${key}`),
    set: (key, value) => sessionStorage.setItem(`kept-typing:${key}`, value),
  };
  const kept = {
    get: (key) => localStorage.getItem(`kept-typing:${key}`),
    set: (key, value) => localStorage.setItem(`kept-typing:${key}`, value),
  };

  function setInput(input, value) {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }

  async function signIn() {
    const email = await waitFor('the sign-in form or the library', () =>
      location.pathname.startsWith('/app')
        ? 'signed in'
        : [...document.querySelectorAll('input[name="email"]')].find(visible),
    );
    if (email === 'signed in') return;
    setInput(email, 'desk-top@example.com');
    setInput(document.querySelector('input[name="password"]'), 'a long passphrase');
    document.querySelector('[data-testid="login-form"] button[type="submit"]').click();
    await waitFor('the library at /app', () => location.pathname.startsWith('/app'));
  }

  const editorView = () => {
    const content = [
      ...document.querySelectorAll('[data-testid="fragment-pane"] .cm-content'),
    ].find(visible);
    return content?.cmTile?.root?.view;
  };
  const editorText = () => editorView()?.state.doc.toString();

  const titleField = () =>
    [...document.querySelectorAll('input[aria-label="Snippet title"]')].find(visible);

  /** Opens the snippet from the list; resolves with its editor once its title shows. */
  async function openSnippet(id, title) {
    const item = await waitFor(`snippet ${id} in the list`, () =>
      document.querySelector(`[data-snippet-id="${id}"]`),
    );
    item.click();
    await waitFor(`snippet ${id} open`, () => titleField()?.value === title);
    return waitFor(`the editor of snippet ${id}`, () => editorView());
  }

  /** Puts the caret at the end of the fragment, asks for `text` and resolves once it is in. */
  async function typeAtEnd(snippetId, title, text) {
    const view = await openSnippet(snippetId, title);
    const before = view.state.doc.toString();
    view.focus();
    view.dispatch({ selection: { anchor: view.state.doc.length }, scrollIntoView: true });
    const expected = before + text;
    // Resolves at the key event that completes the text, so the planned moment after the last key
    // is measured from that key (the poll only backs it up).
    const keyed = new Promise((resolve) => {
      const check = () => {
        if (editorText() !== expected) return;
        document.removeEventListener('keyup', check, true);
        document.removeEventListener('input', check, true);
        resolve(expected);
      };
      document.addEventListener('keyup', check, true);
      document.addEventListener('input', check, true);
    });
    report(`type: ${text}`);
    return Promise.race([
      keyed,
      waitFor(`the typed text "${text}"`, () => editorText() === expected && expected, 120_000),
    ]);
  }

  /** Waits until the open fragment shows `expected`, then reports it (or what it shows instead). */
  async function reportFragment(label, snippetId, title, expected) {
    await openSnippet(snippetId, title);
    const shown = await waitFor(`the fragment ${label}`, () => editorText() === expected, 60_000)
      .then(() => expected)
      .catch(() => editorText());
    if (shown !== expected) {
      const tail = (text) => JSON.stringify(String(text).slice(-80));
      report(`FAIL: ${label}: the page shows ...${tail(shown)}, typed ...${tail(expected)}`);
      return false;
    }
    report(`shown: ${label}`);
    return true;
  }

  const reloadDelays = [0, 50, 200];
  const words = { 0: ' quick', 50: ' brown', 200: ' fox' };

  async function firstStart() {
    // Reloads 0, 50 and 200 ms after the last key typed into the fragment.
    for (const delay of reloadDelays) {
      const expected = session.get(`reload-${delay}`);
      if (expected === null) {
        const typed = await typeAtEnd('sn-host-1', 'Sorting helpers', words[delay]);
        session.set(`reload-${delay}`, typed);
        // The moment of the reload is the scenario itself.
        setTimeout(() => location.reload(), delay);
        return;
      }
      if (session.get(`reported-${delay}`) === null) {
        session.set(`reported-${delay}`, 'yes');
        if (
          !(await reportFragment(
            `after the reload ${delay} ms after the last key`,
            'sn-host-1',
            'Sorting helpers',
            expected,
          ))
        )
          return;
        report(`expect fragment fr-host-1 ${JSON.stringify(expected)}`);
      }
    }
    // A title left with Escape; the test closes the window 50 ms later.
    await openSnippet('sn-host-1', 'Sorting helpers');
    const title = titleField();
    title.focus();
    title.select();
    // The test closes the window 50 ms after the page has the Escape: keys still queued in the
    // view when the window closes never reach the page (on a loaded machine, a second or more).
    const escaped = (event) => {
      if (event.key !== 'Escape') return;
      document.removeEventListener('keydown', escaped, true);
      report('typed: title');
    };
    document.addEventListener('keydown', escaped, true);
    report('type title: Closed too soon');
  }

  async function secondStart() {
    const title = await waitFor('the title field', titleField);
    const shown = await waitFor(
      'the title typed before the close',
      () => title.value === 'Closed too soon' && title.value,
      60_000,
    ).catch(() => title.value);
    report(
      shown === 'Closed too soon'
        ? 'shown: the title typed before the close'
        : `FAIL: the title shows ${JSON.stringify(shown)}`,
    );
    // A large fragment typed into; the test closes the window 50 ms after the last key.
    // Noted before the keys are asked for: the window closes right after them.
    const view = await openSnippet('sn-host-2', 'Large file');
    kept.set('large', view.state.doc.toString() + ' kept at the end');
    await typeAtEnd('sn-host-2', 'Large file', ' kept at the end');
    report('typed: large');
  }

  async function thirdStart() {
    const expected = kept.get('large');
    if (
      await reportFragment(
        'of the large snippet after the close',
        'sn-host-2',
        'Large file',
        expected,
      )
    )
      report(`expect fragment fr-host-2 ${JSON.stringify(expected)}`);
    report('step: all done');
  }

  async function main() {
    if (document.readyState === 'loading')
      await new Promise((resolve) =>
        document.addEventListener('DOMContentLoaded', resolve, { once: true }),
      );
    const load = Number(session.get('loads') ?? 0) + 1;
    session.set('loads', String(load));
    report(`left before ${start} load ${load}: ${left || 'nothing'}`);
    try {
      await signIn();
      if (start === 'first') await firstStart();
      else if (start === 'second') await secondStart();
      else await thirdStart();
    } catch (error) {
      report(`FAIL: ${error?.message ?? error} (${start} start, at ${location.pathname})`);
    }
  }
  main();
})();
