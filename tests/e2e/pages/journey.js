// Added only by the test's server to the built scanner page: goes through
// the page the way a person would, by the names on its controls, and checks
// what the page says at each step.  Moves one file, and only inside the
// temporary home the session built.
'use strict';
(() => {
  const FILE = 'journey-archive.zip';
  const POLL_MS = 100;

  // The first value `find` gives other than null/false, or an error naming `what`.
  async function until(what, find, ms = 20000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const found = find();
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`${what}: not there after ${ms} ms`);
      await E2E.sleep(POLL_MS);
    }
  }
  const text = (element) => (element ? element.textContent.replace(/\s+/g, ' ').trim() : '');
  const button = (name, root = document) =>
    Array.from(root.querySelectorAll('button')).find((b) => text(b) === name || text(b).startsWith(name));
  const enabledButton = (name, root) => {
    const b = button(name, root);
    return b && !b.disabled ? b : null;
  };
  // Each step's check names what the page showed, so a failure says where it stopped.
  async function step(name, find, ms) {
    try {
      const found = await until(name, find, ms);
      E2E.check(name, true);
      return found;
    } catch (error) {
      E2E.check(name, false, error.message);
      throw error;
    }
  }

  E2E.run('journey', async (cfg) => {
    const target = `${cfg.home}/Downloads/${FILE}`;
    await step('the page connects to the application', () =>
      text(document.querySelector('[data-testid="connection"]')) === 'Connected' &&
      text(document.getElementById('about-title')) !== '' && enabledButton('Scan home folder'));
    // The picture of the page as it opens, before anything is clicked: once it
    // has loaded and drawn two frames, so the window no longer shows the last page.
    await until('the page loads', () => document.readyState === 'complete');
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await E2E.snapshot('scanner-page');

    enabledButton('Scan home folder').click();
    await step('the scan finishes and the page says so', () =>
      text(document.querySelector('[data-testid="scan-status"]')).startsWith('Scan complete.'), 90000);
    await step('the findings are shown', () =>
      Array.from(document.querySelectorAll('h2')).some((h) => text(h) === 'Where the space goes'));

    const filesTab = await step('the Files tab is offered', () => document.querySelector('[role="tab"]#tab-files'));
    filesTab.click();
    const row = await step(`the Files table lists ~/Downloads/${FILE}`, () =>
      Array.from(document.querySelectorAll('[data-testid="table-files"] tbody tr'))
        .find((tr) => tr.getAttribute('data-path') === target));
    const box = await step(`its row offers "Pick ${FILE} for the Trash"`, () =>
      row.querySelector(`input[type="checkbox"][aria-label="Pick ${FILE} for the Trash"]`));
    box.click();
    await step('the tray counts the pick', () => {
      const tray = document.querySelector('[data-testid="tray"]');
      return box.checked && text(tray).startsWith('1 of ') && text(tray).includes(FILE);
    });

    (await step('"Review and move to Trash…" is enabled', () => enabledButton('Review and move to Trash…'))).click();
    const dialog = await step('the confirmation asks about one item and lists the file', () => {
      const d = document.querySelector('[role="alertdialog"]');
      return d && text(d.querySelector('#dialog-title')) === 'Move 1 item to the Trash?' &&
        text(d.querySelector('.confirm-list')).includes(FILE) ? d : null;
    });
    await step('"Keep them" has the focus, not the move', () => text(document.activeElement) === 'Keep them', 5000);
    (await step('the dialog offers "Move to Trash"', () => enabledButton('Move to Trash', dialog))).click();

    const outcomes = await step('the page shows the outcome', () =>
      document.querySelector('[data-testid="outcomes"]'), 30000);
    E2E.check('the dialog says "Moved to the Trash"', text(document.getElementById('dialog-title')) === 'Moved to the Trash',
      text(document.getElementById('dialog-title')));
    const done = outcomes.querySelectorAll('li.ok');
    E2E.check('the file is listed as "In the Trash"', done.length === 1 && outcomes.querySelectorAll('li').length === 1 &&
      text(done[0]).includes(FILE) && text(done[0]).includes('In the Trash'), text(outcomes));
  }, () => {
    // Once reported: back to the results, from the top, for the pictures at the window's two sizes.
    const close = button('Done');
    if (close) close.click();
    window.scrollTo(0, 0);
    return null;
  });
})();
