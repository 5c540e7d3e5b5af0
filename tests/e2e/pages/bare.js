// The vendor host without www. is granted through its own remote origin.
'use strict';
E2E.run('bare', async (cfg) => {
  const api = await E2E.waitForInterface();
  E2E.check('the page is on the vendor host without www.', location.origin === 'https://' + cfg.host, location.href);
  if (api) {
    await E2E.value('scan_environment answers', () => api.invoke('scan_environment'),
      (e) => e && e.uiUrl === cfg.scannerUrl && e.homePath === cfg.home);
    await E2E.value('cancel_scan answers', () => api.invoke('cancel_scan'), (r) => r === null);
    await E2E.value('built-ins answer', () => api.invoke('plugin:window|title'), (t) => t === 'Vardlune Lite');
    await E2E.refused('closing the window is still refused', () => api.invoke('plugin:window|close'),
      E2E.acl('plugin:window|close'));
  } else {
    E2E.check('the interface is injected', false);
  }
}, (cfg) => (cfg.realPage ? cfg.scannerUrl + '?page=real' : null));
