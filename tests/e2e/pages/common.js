// Shared by the end-to-end pages: checks shown in the page and reported to
// the test's server.
'use strict';
const E2E = (() => {
  const checks = [];
  const show = (value) => {
    try { return JSON.stringify(value); } catch (_) { return String(value); }
  };
  const describe = (error) => (error instanceof Error ? 'Error: ' + error.message : show(error));

  function render(entry) {
    const list = document.getElementById('checks');
    if (list) {
      const item = document.createElement('li');
      item.className = entry.ok ? 'ok' : 'fail';
      item.textContent = (entry.ok ? '\u2713 ' : '\u2717 ') + entry.name + (entry.ok ? '' : ' \u2014 ' + entry.detail);
      list.appendChild(item);
    }
    const summary = document.getElementById('summary');
    if (summary) {
      const failed = checks.filter((c) => !c.ok).length;
      summary.textContent = `${checks.length - failed} of ${checks.length} checks passed`;
      summary.className = failed ? 'fail' : 'ok';
    }
  }

  function check(name, ok, detail) {
    const entry = { name, ok: !!ok, detail: detail === undefined ? '' : String(detail) };
    checks.push(entry);
    render(entry);
    return entry.ok;
  }

  function withTimeout(promise, ms) {
    return Promise.race([promise, new Promise((_, reject) =>
      setTimeout(() => reject(new Error(`timed out after ${ms} ms`)), ms))]);
  }

  // The call must resolve with a value the predicate accepts.
  async function value(name, call, predicate, ms = 20000) {
    try {
      const result = await withTimeout(call(), ms);
      check(name, predicate(result), 'got ' + show(result));
      return result;
    } catch (error) {
      check(name, false, 'rejected with ' + describe(error));
      return undefined;
    }
  }

  // The call must reject with exactly `expected` (or a value it accepts).
  async function refused(name, call, expected, ms = 20000) {
    try {
      const result = await withTimeout(call(), ms);
      check(name, false, 'resolved with ' + show(result));
    } catch (error) {
      const ok = typeof expected === 'function' ? expected(error) : error === expected;
      check(name, ok, 'rejected with ' + describe(error));
    }
  }

  function waitForInterface(ms = 10000) {
    if (window.__VARDLUNE__) return Promise.resolve(window.__VARDLUNE__);
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(window.__VARDLUNE__ || null), ms);
      window.addEventListener('vardlune-ready', () => {
        clearTimeout(timer);
        resolve(window.__VARDLUNE__ || null);
      }, { once: true });
    });
  }

  // By origin: a page address with user information cannot be a fetch base.
  const config = async () => (await fetch(location.origin + '/e2e-config.json')).json();
  const report = (stage) => fetch(location.origin + '/e2e-report', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ stage, checks }),
  });

  // Runs a page's checks and always reports, then goes on to `next(cfg)`.
  async function run(stage, body, next) {
    let cfg = null;
    try {
      cfg = await config();
      await body(cfg);
    } catch (error) {
      check('the page script ran to its end', false, describe(error));
    }
    await report(stage);
    const address = cfg && next ? next(cfg) : null;
    if (address) location.href = address;
  }
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const acl = (name) => `Command ${name} not allowed by ACL`;
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

  // Reports the checks so far under `stage`; the server photographs the
  // window before it answers, so the picture shows the page as it is now.
  const snapshot = (stage) => report(stage);

  return { check, value, refused, waitForInterface, run, sleep, acl, same, show, snapshot };
})();
