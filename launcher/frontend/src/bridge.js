// The page's script interface to the desktop shell: command calls, event subscriptions, the window,
// the web view's zoom, the file dialogs and the clipboard. It imports nothing, so the shell probe's page
// bundles it as well.
//
//   invoke(cmd, args)          -> Promise: the command's JSON reply; rejects with its error text (a string)
//   listen(event, callback)    -> Promise of an unlisten function; callback({ event, payload })
//   appWindow.minimize() / toggleMaximize() / close() / isMaximized() / innerSize() / scaleFactor()
//            / startDragging()  -> Promises; innerSize() gives { width, height } in physical pixels
//   setWebviewZoom(factor)     -> Promise; rejects when the web view refuses
//   openDialog(options)        -> Promise of a path string, a list of paths (multiple), or null when cancelled;
//                                 options { directory, multiple, title, defaultPath,
//                                           filters: [{ name, extensions: ['dll', 'asi'] }] }
//   writeClipboardText(text)   -> Promise
//
// Drag regions: a primary-button press on an element marked `data-drag-region` (or inside one, unless a
// button, link, form field or tab lies in between) moves the window; a double click there toggles maximize.
//
// Transport, chosen once at start:
// - in the desktop shell: the script message handler `sorvane` (window.webkit.messageHandlers.sorvane);
//   a message is the JSON text {"cmd", "args"}, the answer the JSON text {"ok": value} or {"error": text};
//   events arrive through window.__SORVANE_EVENTS__([{ event, payload }, ...]), in the order they were sent.
// - in page tests: window.__SORVANE_TEST_BRIDGE__ = { invoke(cmd, args) -> Promise,
//   listen(event, callback) -> Promise (optionally of an unlisten function) }, put there before the page
//   loads. The window, web view, dialog and clipboard operations then reach its invoke as these commands:
//     plugin:window|minimize            {}
//     plugin:window|toggle_maximize     {}
//     plugin:window|internal_toggle_maximize {}   (double click on a drag region)
//     plugin:window|close               {}
//     plugin:window|is_maximized        {}          -> boolean
//     plugin:window|inner_size          {}          -> { width, height }
//     plugin:window|scale_factor        {}          -> number
//     plugin:window|start_dragging      {}
//     plugin:webview|set_webview_zoom   { value }
//     plugin:dialog|open                { options }  -> string | string[] | null
//     plugin:clipboard|write_text       { text }
//   The desktop shell takes the same names over its own transport.

const sorvaneBridge = (() => {
  const testBridge = window.__SORVANE_TEST_BRIDGE__;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.sorvane;
  const errorText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));

  if (testBridge) {
    return {
      invoke(cmd, args) {
        return new Promise((resolve, reject) => {
          Promise.resolve()
            .then(() => testBridge.invoke(cmd, args ?? {}))
            .then(resolve, (e) => reject(errorText(e)));
        });
      },
      async listen(event, callback) {
        const un = await testBridge.listen(event, callback);
        return typeof un === 'function' ? un : () => {};
      },
    };
  }

  const listeners = new Map();
  let nextListener = 1;
  Object.defineProperty(window, '__SORVANE_EVENTS__', {
    value: (batch) => {
      for (const { event, payload } of batch) {
        for (const callback of [...(listeners.get(event)?.values() ?? [])]) {
          try {
            callback({ event, payload });
          } catch (e) {
            console.error(e);
          }
        }
      }
    },
  });

  return {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        if (!handler) {
          reject('The desktop shell is not available');
          return;
        }
        let message;
        try {
          message = JSON.stringify({ cmd: String(cmd), args: args ?? {} });
        } catch (e) {
          reject(errorText(e));
          return;
        }
        handler.postMessage(message).then(
          (answer) => {
            let parsed;
            try {
              parsed = JSON.parse(answer);
            } catch (e) {
              reject(errorText(e));
              return;
            }
            if (parsed === null || typeof parsed !== 'object') reject('The desktop shell sent a malformed answer');
            else if (Object.prototype.hasOwnProperty.call(parsed, 'error')) reject(String(parsed.error));
            else resolve(parsed.ok);
          },
          (e) => reject(errorText(e)),
        );
      });
    },
    async listen(event, callback) {
      if (!listeners.has(event)) listeners.set(event, new Map());
      const id = nextListener++;
      listeners.get(event).set(id, callback);
      return () => listeners.get(event)?.delete(id);
    },
  };
})();

export function invoke(cmd, args) {
  return sorvaneBridge.invoke(cmd, args);
}

export function listen(event, callback) {
  return sorvaneBridge.listen(event, callback);
}

export const appWindow = {
  minimize: () => invoke('plugin:window|minimize', {}),
  toggleMaximize: () => invoke('plugin:window|toggle_maximize', {}),
  close: () => invoke('plugin:window|close', {}),
  isMaximized: () => invoke('plugin:window|is_maximized', {}),
  innerSize: () => invoke('plugin:window|inner_size', {}),
  scaleFactor: () => invoke('plugin:window|scale_factor', {}),
  startDragging: () => invoke('plugin:window|start_dragging', {}),
};

export function setWebviewZoom(factor) {
  return invoke('plugin:webview|set_webview_zoom', { value: factor });
}

export function openDialog(options) {
  return invoke('plugin:dialog|open', { options: options ?? {} });
}

export function writeClipboardText(text) {
  return invoke('plugin:clipboard|write_text', { text: String(text ?? '') });
}

document.addEventListener('mousedown', (e) => {
  if (e.button !== 0 || !(e.target instanceof Element)) return;
  const region = e.target.closest('[data-drag-region]');
  if (!region) return;
  const control = e.target.closest('button, a, input, select, textarea, label, [role="tab"], [contenteditable]');
  if (control && region.contains(control)) return;
  e.preventDefault();
  const call = e.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  invoke(call, {}).catch(() => {});
});
