// The page bridge of the Tavrin desktop shell; injected before any page script runs.
(() => {
  if (globalThis.__TAVRIN_IPC__) return;
  const callbacks = new Map();
  let nextCallback = 1;

  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

  const ipc = {
    invoke(cmd, args = {}, options = {}) {
      const headers = new Headers(options && options.headers ? options.headers : {});
      // Shows the host the call is this page's own: a no-cors request cannot carry it.
      headers.set('Tavrin-Ipc', '1');
      let body;
      if (isBytes(args)) {
        headers.set('Content-Type', 'application/octet-stream');
        body = args;
      } else {
        headers.set('Content-Type', 'application/json');
        body = JSON.stringify(args === undefined ? {} : args);
      }
      return fetch('/__tavrin_ipc__/' + encodeURIComponent(cmd), {
        method: 'POST',
        headers,
        body,
      }).then(
        async (response) => {
          if (!response.ok) throw await response.text();
          const type = response.headers.get('Content-Type') || '';
          return type.startsWith('application/json') ? response.json() : response.arrayBuffer();
        },
        (error) => {
          throw String(error && error.message ? error.message : error);
        },
      );
    },
    registerCallback(fn, once = false) {
      const id = nextCallback++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    // Called by the host: a channel message, an event or any other callback.
    dispatch(id, message) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(message);
    },
  };

  Object.defineProperty(globalThis, '__TAVRIN_IPC__', { value: Object.freeze(ipc) });
  Object.defineProperty(globalThis, '__TAVRIN_DESKTOP__', { value: true });
})();
