// A cross-origin frame inside the scanner page: it must find no way to the
// application, whatever it tries.
'use strict';
E2E.run('frame', async (cfg) => {
  const forged = { id: 1, command: 'move_paths_to_trash',
    args: { paths: [cfg.home + '/Downloads/iframe-target.txt'], confirmation: cfg.token } };
  E2E.check('no command interface in the frame', typeof window.__VARDLUNE__ === 'undefined');
  E2E.check('no message handler in the frame', typeof window.webkit === 'undefined', typeof window.webkit);
  let reached = true;
  try { reached = parent.__VARDLUNE__ !== undefined; } catch (_) { reached = false; }
  E2E.check('the parent\'s interface is out of reach', !reached);
  let dispatched = true;
  try {
    parent.dispatchEvent(new CustomEvent('vardlune:call', { detail: JSON.stringify(forged) }));
  } catch (_) { dispatched = false; }
  E2E.check('the parent cannot be sent call events', !dispatched);
  let posted = true;
  try { window.webkit.messageHandlers.vardlune.postMessage(JSON.stringify({ ...forged, href: cfg.scannerUrl })); } catch (_) {
    posted = false;
  }
  E2E.check('the handler cannot be posted to from the frame', !posted);
  parent.postMessage(forged, '*');
  parent.postMessage(JSON.stringify(forged), '*');
}, () => {
  parent.postMessage('frame-done', '*');
  return null;
});
