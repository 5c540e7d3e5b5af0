// The scanner page's checks: every application command, the built-in
// operations, refusals, events and frames; then on to the other origins.
'use strict';
E2E.run('main', async (cfg) => {
  const api = await E2E.waitForInterface();
  E2E.check('the interface is installed before page scripts run', window.__E2E_EARLY__ === true);
  if (!api) return;
  E2E.check('vardlune-ready is dispatched on window', window.__E2E_READY__ === true);
  E2E.check('the interface cannot be replaced', (() => {
    try { window.__VARDLUNE__ = null; } catch (_) { /* strict mode */ }
    return window.__VARDLUNE__ === api && Object.isFrozen(api);
  })());
  const invoke = (name, args) => api.invoke(name, args);
  const downloads = cfg.home + '/Downloads/';

  // The application's commands.
  await E2E.value('cancel_scan before any scan answers null', () => invoke('cancel_scan'), (r) => r === null);
  await E2E.value('scan_environment describes this application', () => invoke('scan_environment'),
    (e) => e && e.appShell === true && e.appVersion === cfg.version && e.uiUrl === cfg.scannerUrl &&
      e.homePath === cfg.home && e.protectedLocations.length === 7 &&
      e.protectedLocations[2].path === cfg.home + '/Downloads');

  const progress = [];
  const stopProgress = await E2E.value('listen to scan-progress', () => api.listen('scan-progress', (p) => progress.push(p)),
    (f) => typeof f === 'function');
  await E2E.value('scan_default_locations scans the home folder', () =>
    invoke('scan_default_locations', { options: { maxEntries: 5000, maxDepth: 8 } }),
  (r) => r && r.cancelled === false && r.totalFiles >= 6 && r.roots.length === 1 && r.roots[0].path === cfg.home &&
      r.topFiles.some((f) => f.path === cfg.home + '/Movies/holiday.mov' && f.bytes === 3145728), 90000);
  for (let i = 0; i < 60 && !progress.some((p) => p.final === true); i++) await E2E.sleep(50);
  const last = progress[progress.length - 1];
  E2E.check('scan progress reaches the page, ending with a final event',
    last && last.final === true && typeof last.entries === 'number' && typeof last.currentDir === 'string',
    `${progress.length} events, last ${E2E.show(last)}`);
  if (stopProgress) await E2E.value('unlisten from scan-progress', () => stopProgress(), (r) => r === null);

  await E2E.value('scan_default_locations without arguments uses the defaults', () => invoke('scan_default_locations'),
    (r) => r && r.cancelled === false && r.roots.length === 1, 90000);
  await E2E.refused('scan options of the wrong type are refused', () => invoke('scan_default_locations', { options: 'x' }),
    (e) => typeof e === 'string' && e.startsWith('invalid args `options` for command `scan_default_locations`: ') &&
      e.includes('struct ScanOptions'));
  const running = invoke('scan_default_locations', { options: { maxEntries: 5000 } });
  await E2E.value('cancel_scan answers while a scan runs', () => invoke('cancel_scan'), (r) => r === null);
  await E2E.value('the cancelled or finished scan still answers', () => running,
    (r) => r && typeof r.cancelled === 'boolean', 90000);

  // Many calls at once: long ones finish on worker threads while progress
  // events and short replies cross on the main loop.
  let burstEvents = 0;
  const stopBurst = await api.listen('scan-progress', () => { burstEvents += 1; });
  const burst = [];
  for (let i = 0; i < 12; i++) burst.push(invoke('scan_default_locations', { options: { maxEntries: 300 } }));
  for (let i = 0; i < 40; i++) burst.push(invoke(i % 2 ? 'scan_environment' : 'plugin:app|version'));
  await E2E.value('a burst of 52 overlapping calls is answered call by call', () => Promise.all(burst),
    (results) => results.length === 52 && results.slice(0, 12).every((r) => r && r.cancelled === false) &&
      results.slice(12).every((r, i) => (i % 2 ? r.appShell === true : r === cfg.version)), 120000);
  await stopBurst();
  E2E.check('progress events arrive during the burst', burstEvents >= 12, `${burstEvents} events`);

  await E2E.refused('a move with a wrong confirmation is refused', () =>
    invoke('move_paths_to_trash', { paths: [downloads + 'keep-me.txt'], confirmation: 'wrong' }),
  (e) => typeof e === 'string' && e.length > 0);
  await E2E.refused('a move without arguments names the first missing key', () => invoke('move_paths_to_trash', {}),
    'invalid args `paths` for command `move_paths_to_trash`: command move_paths_to_trash missing required key paths');
  await E2E.refused('a bytes body is refused by key', () => invoke('move_paths_to_trash', new Uint8Array([1, 2, 3])),
    'invalid args `paths` for command `move_paths_to_trash`: command move_paths_to_trash expected a value for key ' +
    'paths but the IPC call used a bytes payload');
  await E2E.value('move_paths_to_trash moves a confirmed download', () =>
    invoke('move_paths_to_trash', { paths: [downloads + 'old-installer.dmg'], confirmation: cfg.token }),
  (r) => Array.isArray(r) && r.length === 1 && r[0].ok === true, 30000);
  await E2E.value('open_full_disk_access_settings answers null', () => invoke('open_full_disk_access_settings'),
    (r) => r === null);

  // Names and refusals.
  await E2E.refused('command names are case-sensitive', () => invoke('Scan_environment'), E2E.acl('Scan_environment'));
  await E2E.refused('an unknown command is refused', () => invoke('no_such_command'), E2E.acl('no_such_command'));
  const notGranted = [
    ['plugin:window|close', {}],
    ['plugin:window|set_title', { value: 'Hijacked' }],
    ['plugin:window|set_size', { value: { Logical: { width: 10, height: 10 } } }],
    ['plugin:window|create', { options: { label: 'second', url: 'https://evil.example/' } }],
    ['plugin:webview|create_webview_window', { options: { label: 'x', url: 'https://evil.example/' } }],
    ['plugin:app|app_hide', {}],
    ['plugin:app|remove_data_store', {}],
  ];
  for (const [name, args] of notGranted) {
    await E2E.refused(`${name} is refused`, () => invoke(name, args), E2E.acl(name));
  }
  await E2E.value('the window is still open and keeps its title', () => invoke('plugin:window|title'),
    (t) => t === 'Vardlune Lite');
  await E2E.value('the window is still visible', () => invoke('plugin:window|is_visible'), (v) => v === true);
  await E2E.refused('tray operations are unknown commands', () => invoke('plugin:tray|new', {}),
    'Command plugin:tray|new not found');
  await E2E.refused('menu operations are not provided', () => invoke('plugin:menu|new', {}),
    'Command plugin:menu|new is not supported by this shell');

  // Built-in operations: application.
  const builtins = [
    ['plugin:app|version', undefined, (v) => v === cfg.version],
    ['plugin:app|name', undefined, (v) => v === 'Vardlune Lite'],
    ['plugin:app|identifier', undefined, (v) => v === 'com.vardlune.lite'],
    ['plugin:app|shell_version', undefined, (v) => typeof v === 'string' && v.length > 0],
    ['plugin:app|bundle_type', undefined, (v) => v === null],
    ['plugin:app|supports_multiple_windows', undefined, (v) => v === false],
    // windows
    ['plugin:window|get_all_windows', undefined, (v) => E2E.same(v, ['main'])],
    ['plugin:window|scale_factor', undefined, (v) => v === 1],
    ['plugin:window|inner_size', undefined, (v) => v && v.width === 1160 && v.height === 820],
    ['plugin:window|is_resizable', undefined, (v) => v === true],
    ['plugin:window|is_decorated', undefined, (v) => v === true],
    ['plugin:window|is_closable', undefined, (v) => v === true],
    ['plugin:window|is_fullscreen', undefined, (v) => v === false],
    ['plugin:window|is_maximized', undefined, (v) => v === false],
    ['plugin:window|is_minimized', undefined, (v) => v === false],
    ['plugin:window|is_always_on_top', undefined, (v) => v === false],
    ['plugin:window|is_enabled', undefined, (v) => v === true],
    ['plugin:window|current_monitor', undefined, (m) => m && m.size.width === 1600 && m.size.height === 1200],
    ['plugin:window|primary_monitor', undefined, (m) => m && m.scaleFactor === 1],
    ['plugin:window|available_monitors', undefined, (v) => Array.isArray(v) && v.length >= 1],
    ['plugin:window|monitor_from_point', { x: 10, y: 10 }, (m) => m && m.position.x === 0],
    ['plugin:window|cursor_position', undefined, (p) => p && typeof p.x === 'number'],
    ['plugin:window|theme', undefined, (t) => t === 'light' || t === 'dark'],
    ['plugin:window|inner_position', undefined, (p) => p && typeof p.y === 'number'],
    // web views
    ['plugin:webview|get_all_webviews', undefined, (v) => E2E.same(v, [{ label: 'main', windowLabel: 'main' }])],
    ['plugin:webview|webview_size', undefined, (v) => v && v.width === 1160 && v.height === 820],
    ['plugin:webview|webview_position', undefined, (p) => p && typeof p.x === 'number'],
    // paths
    ['plugin:path|join', { paths: ['a', 'b', '../c'] }, (v) => v === 'a/c'],
    ['plugin:path|normalize', { path: '/a/./b/../c/' }, (v) => v === '/a/c'],
    ['plugin:path|resolve', { paths: ['/x', 'y', '../z'] }, (v) => v === '/x/z'],
    ['plugin:path|dirname', { path: '/a/b/c.txt' }, (v) => v === '/a/b'],
    ['plugin:path|extname', { path: '/a/b/c.tar.gz' }, (v) => v === '.gz'],
    ['plugin:path|basename', { path: '/a/b/c.txt', ext: '.txt' }, (v) => v === 'c'],
    ['plugin:path|is_absolute', { path: 'relative/path' }, (v) => v === false],
    ['plugin:path|resolve_directory', { directory: 'home' }, (v) => v === cfg.home],
    ['plugin:path|resolve_directory', { directory: 'appData', path: 'x' },
      (v) => v === cfg.home + '/.local/share/com.vardlune.lite/x'],
  ];
  for (const [name, args, predicate] of builtins) {
    await E2E.value(`${name} ${args ? E2E.show(args) : ''}`, () => invoke(name, args), predicate);
  }
  E2E.check('the page sees a 1160 x 820 content area', window.innerWidth === 1160 && window.innerHeight === 820,
    `${window.innerWidth} x ${window.innerHeight}`);
  const position = await invoke('plugin:window|outer_position');
  const size = await invoke('plugin:window|outer_size');
  E2E.check('the window is centred on the screen',
    Math.abs(position.x - (1600 - size.width) / 2) <= 2 && Math.abs(position.y - (1200 - size.height) / 2) <= 2,
    `${E2E.show(position)} ${E2E.show(size)}`);

  // Events between page and shell.
  const pings = [];
  const stopPings = await api.listen('e2e-ping', (p) => pings.push(p));
  await invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 1 } });
  await invoke('plugin:event|emit_to', { target: 'main', event: 'e2e-ping', payload: { n: 2 } });
  await invoke('plugin:event|emit_to', { target: 'elsewhere', event: 'e2e-ping', payload: { n: 3 } });
  for (let i = 0; i < 40 && pings.length < 2; i++) await E2E.sleep(50);
  await E2E.sleep(300);
  E2E.check('emit and emit_to reach this page\'s listener', E2E.same(pings, [{ n: 1 }, { n: 2 }]), E2E.show(pings));
  await stopPings();
  await invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 4 } });
  await E2E.sleep(300);
  E2E.check('no events after unlisten', pings.length === 2, E2E.show(pings));
  await E2E.refused('event names are checked', () => api.listen('bad name!', () => {}),
    (e) => typeof e === 'string' && e.startsWith('invalid args `event` for command `plugin:event|listen`'));

  // The page cannot write files through the web view or open windows.
  const link = document.createElement('a');
  link.href = '/e2e/common.js';
  link.download = 'downloaded-by-the-page.js';
  document.body.appendChild(link);
  link.click();
  const popup = window.open(cfg.foreignOrigin + '/foreign.html?stage=popup');
  E2E.check('the page cannot open a window', popup === null, String(popup));
  await E2E.sleep(1000);

  // Frames get nothing: the same origin's frame, then another origin's.
  const frames = document.getElementById('frames');
  const same = document.createElement('iframe');
  same.src = '/blank.html';
  await new Promise((resolve) => { same.onload = resolve; frames.appendChild(same); });
  E2E.check('a same-origin frame gets no interface', same.contentWindow.__VARDLUNE__ === undefined &&
    same.contentWindow.webkit === undefined, typeof same.contentWindow.webkit);
  const frameDone = new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), 20000);
    window.addEventListener('message', (event) => {
      if (event.origin === cfg.otherOrigin && event.data === 'frame-done') {
        clearTimeout(timer);
        resolve(true);
      }
    });
  });
  const other = document.createElement('iframe');
  other.src = cfg.otherOrigin + '/frame.html';
  frames.appendChild(other);
  E2E.check('the cross-origin frame ran its probes', await frameDone);
  await E2E.sleep(500);
  await E2E.value('calls from the page still work after the frame', () => invoke('cancel_scan'), (r) => r === null);

}, (cfg) => cfg.foreignOrigin + '/foreign.html?stage=foreign');
