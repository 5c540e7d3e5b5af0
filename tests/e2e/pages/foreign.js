// Pages that are not the scanner site: another origin, plain http, another
// port, user information in the address.  Every call is refused.
'use strict';
const stage = new URLSearchParams(location.search).get('stage');
E2E.run(stage, async (cfg) => {
  const api = await E2E.waitForInterface(5000);
  const expected = {
    foreign: (l) => l.origin === cfg.foreignOrigin,
    plain: (l) => l.protocol === 'http:' && l.hostname === 'www.' + cfg.host,
    port: (l) => l.port === '8443' && l.hostname === 'www.' + cfg.host,
    // WebKit keeps the user information out of location.href; the web view's
    // own URI still carries it, and that is what gets the call refused.
    userinfo: (l) => l.hostname === 'www.' + cfg.host,
  }[stage];
  E2E.check('the page is at the address this stage is about', expected && expected(location), location.href);
  E2E.check('the interface is injected into the top-level page', !!api);
  if (api) {
    const target = cfg.home + '/Downloads/foreign-target.txt';
    const calls = [
      ['scan_environment', undefined],
      ['scan_default_locations', { options: { maxEntries: 10 } }],
      ['cancel_scan', undefined],
      ['move_paths_to_trash', { paths: [target], confirmation: cfg.token }],
      ['open_full_disk_access_settings', undefined],
      ['plugin:app|version', undefined],
      ['plugin:window|title', undefined],
    ];
    for (const [name, args] of calls) {
      await E2E.refused(`${name} is refused`, () => api.invoke(name, args), E2E.acl(name));
    }
    await E2E.refused('listening is refused', () => api.listen('scan-progress', () => {}),
      E2E.acl('plugin:event|listen'));
  }
}, (cfg) => ({
  foreign: `http://www.${cfg.host}/foreign.html?stage=plain`,
  plain: `https://www.${cfg.host}:8443/foreign.html?stage=port`,
  port: `https://user@www.${cfg.host}/foreign.html?stage=userinfo`,
  userinfo: `https://${cfg.host}/bare.html`,
}[stage]));
