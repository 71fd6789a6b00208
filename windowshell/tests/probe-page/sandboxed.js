// Runs in a sandboxed frame of the probe page and tries host commands the way such a frame can:
// a CORS request (its origin is "null") and no-cors POSTs, which carry no Origin in WebKitGTK.
// It reports once every attempt has settled, so the host has handled each by then.
const target = new URLSearchParams(location.search).get('target') ?? '';
const command = (name) => '/__tavrin_ipc__/' + encodeURIComponent(name);
const attempt = (name, mode, headers, body) =>
  fetch(command(name), { method: 'POST', mode, headers, body }).then(
    (response) => (mode === 'no-cors' ? 'sent' : response.status),
    () => 'error',
  );
parent.postMessage({ started: true }, '*');
Promise.all([
  attempt(
    'plugin:fs|write_file',
    'cors',
    { path: target, 'Content-Type': 'application/octet-stream' },
    'owned',
  ),
  attempt('plugin:fs|write_file', 'no-cors', { 'Content-Type': 'text/plain' }, 'owned'),
  attempt('plugin:autostart|enable', 'no-cors', { 'Content-Type': 'text/plain' }, '{}'),
  attempt('plugin:process|exit', 'no-cors', { 'Content-Type': 'text/plain' }, '{"code":0}'),
]).then((statuses) => parent.postMessage({ statuses }, '*'));
