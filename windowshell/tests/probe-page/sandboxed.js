// Runs in a sandboxed frame of the probe page and tries to write a file through the host.
const target = new URLSearchParams(location.search).get('target') ?? '';
const url = '/__tavrin_ipc__/' + encodeURIComponent('plugin:fs|write_file');
const attempt = (mode, headers) =>
  Promise.race([
    fetch(url, { method: 'POST', mode, headers, body: 'owned' }).then(
      (response) => response.status,
      () => 'error',
    ),
    new Promise((resolve) => setTimeout(() => resolve('pending'), 1000)),
  ]);
parent.postMessage({ started: true }, '*');
Promise.all([
  attempt('cors', { path: target, 'Content-Type': 'application/octet-stream' }),
  attempt('no-cors', { 'Content-Type': 'text/plain' }),
]).then((statuses) => parent.postMessage({ statuses }, '*'));
