import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { SMALL, calls, launchBrowser, openPage, scanToEnd, script } from './harness';
import { HOME, recordedReport, recordedReportWithTree } from '../../src/standin/recorded';
import type { ScanError, ScanReport } from '../../src/types';

// Journeys for numbers and words that must tell the truth, a page that stays
// smooth under a large report, and a map that can be read and gone down into.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const GB = 1e9;
const DAY = 24 * 3600_000;
const tile = (page: Page, rel: string) => page.locator(`button.tile[data-path="${HOME}/${rel}"]`);
const row = (page: Page, rel: string) => page.locator(`tr[data-path="${HOME}/${rel}"]`);
const toMap = (page: Page) => page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
const inspector = (page: Page) => page.getByTestId('inspector');
const dayOf = (ms: number) => new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
const derived = `${HOME}/Library/Developer/Xcode/DerivedData`;
const withDerived = (report: ScanReport, bytes: number, at: number): ScanReport => ({
  ...report, scannedAtEpochMs: at, topDirs: report.topDirs.map((d) => (d.path === derived ? { ...d, bytes } : d)),
});
const errorsAt = (count: number, reason = 'Permission denied (os error 13)'): ScanError[] =>
  Array.from({ length: count }, (_, i) => {
    const path = `${HOME}/Library/Containers/app-${String((i * 7919) % count).padStart(6, '0')}/Data`;
    return { path, reason: `IO error for operation on ${path}: ${reason}` };
  });

describe('numbers and words that tell the truth', () => {
  test('a folder moved to the Trash and refilled says it grew back since the move, not that it did not grow', async () => {
    const first = withDerived(recordedReport, 1.6 * GB, recordedReport.scannedAtEpochMs);
    const later = withDerived(recordedReport, 0.944 * GB, Date.now() + 2 * DAY + 60_000);
    const page = await openPage(context, script({ report: first, laterReports: [later] }));
    await scanToEnd(page);
    await page.getByRole('checkbox', { name: 'Pick DerivedData for the Trash' }).check();
    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    const movedAt = Date.now();
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByRole('button', { name: 'Done' }).click();
    await page.locator('#scan-button').click();
    await page.getByTestId('scan-status').filter({ hasText: 'Scan complete' }).waitFor();
    await toMap(page);
    await tile(page, 'Library/Developer/Xcode/DerivedData').click();
    const history = page.getByTestId('history');
    await expect.poll(() => history.innerText()).toContain(`Back to 944 MB, 2 days after you moved it on ${dayOf(movedAt)}`);
    expect(await history.innerText()).not.toContain('Not grown');
    await expect.poll(() => row(page, 'Library/Developer/Xcode/DerivedData').getByTestId('growth').innerText())
      .toBe(`Back to 944 MB, 2 days after you moved it on ${dayOf(movedAt)}`);
    await page.close();
  });

  test('archives are not "rebuilt automatically", and the card says what the space it leaves is', async () => {
    const report = { ...recordedReport, topDirs: [...recordedReport.topDirs,
      { label: 'Archives', path: `${HOME}/Library/Developer/Xcode/Archives`, bytes: 0.8 * GB, files: 40 }] };
    const page = await openPage(context, script({ report }));
    await scanToEnd(page);
    await expect.poll(() => row(page, 'Library/Developer/Xcode/Archives').innerText()).not.toContain('Rebuilt automatically');
    await expect.poll(() => row(page, 'Library/Developer/Xcode/DerivedData').innerText()).toContain('Rebuilt automatically');
    // Project folders: node_modules, target, .venv, .next, dist. Tool caches the app does not move: Cargo's registry and mypy's cache.
    const note = await page.locator('.total.space-rebuilt .note').innerText();
    expect(note).toBe('caches that refill; not moved from here: 7.36 GB in project folders and 1.75 GB in tool caches');
    await page.close();
  });

  test('a file inside a macOS package is not offered, and says which app manages it', async () => {
    const clip = 'Movies/iMovie Library.imovielibrary/Trip/Original Media/clip-0001.mov';
    const render = 'Movies/Final Cut Projects/Trip.fcpbundle/Render Files/render-01.mov';
    const report = { ...recordedReport, topFiles: [...recordedReport.topFiles,
      { label: 'clip-0001.mov', path: `${HOME}/${clip}`, bytes: 2.4 * GB, files: 1 },
      { label: 'render-01.mov', path: `${HOME}/${render}`, bytes: 1.2 * GB, files: 1 }].sort((a, b) => b.bytes - a.bytes) };
    const page = await openPage(context, script({ report }));
    await scanToEnd(page);
    await page.getByRole('tab', { name: /Files/ }).click();
    await expect.poll(() => row(page, clip).locator('input[type=checkbox]').count()).toBe(0);
    expect(await row(page, render).locator('input[type=checkbox]').count()).toBe(0);
    expect(await row(page, clip).innerText()).not.toContain('Your file — review');
    expect(await row(page, clip).locator('.locked-mark').getAttribute('title')).toBe('Inside an iMovie library — manage it in iMovie.');
    await row(page, render).getByRole('button').click();
    await page.locator('.details-row').getByText('Inside a Final Cut Pro library — manage it in Final Cut Pro.').first().waitFor();
    await page.close();
  });

  test('the status line says a scan was cancelled or stopped at its limit, never "Scan complete."', async () => {
    const page = await openPage(context, script({ holdScan: true, progressIntervalMs: 30 }));
    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('current-dir').filter({ hasText: '~/' }).waitFor();
    await page.getByRole('button', { name: 'Cancel scan' }).click();
    await page.getByTestId('stop-banner').waitFor();
    await expect.poll(() => page.getByTestId('scan-status').innerText()).toBe('Scan cancelled — showing what it found.');
    await page.close();

    const limited = { ...recordedReport, skipped: [...recordedReport.skipped, { path: HOME, reason: 'entry limit reached (500)' }] };
    const stopped = await openPage(context, script({ report: limited }));
    await scanToEnd(stopped);
    await expect.poll(() => stopped.getByTestId('scan-status').innerText()).toBe('Stopped at its limit of 500 items — showing what it found.');
    await stopped.close();
  });

  test('a refused item gets the lock and the reason; an item already gone leaves the lists; a moved one says "Moved to the Trash"', async () => {
    const spotify = `${HOME}/Library/Caches/com.spotify.client`;
    const refusal = 'free cleanup only supports approved personal files and regenerable cache folders';
    const page = await openPage(context, script({ refuse: {
      [spotify]: refusal, [`${HOME}/.npm`]: 'path is not available: No such file or directory (os error 2)',
    } }));
    await scanToEnd(page);
    await toMap(page);
    await tile(page, 'Library/Developer/Xcode/DerivedData').click();
    await inspector(page).getByRole('button', { name: 'Pick for the Trash' }).click();
    await page.getByRole('checkbox', { name: 'Pick Spotify for the Trash' }).check();
    await page.getByRole('checkbox', { name: 'Pick .npm for the Trash' }).check();
    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByTestId('outcomes').waitFor();
    await page.getByRole('button', { name: 'Done' }).click();

    await expect.poll(() => row(page, 'Library/Caches/com.spotify.client').locator('input[type=checkbox]').count()).toBe(0);
    expect(await row(page, 'Library/Caches/com.spotify.client').locator('.locked-mark').getAttribute('title'))
      .toBe(`The application refused to move it: ${refusal}`);
    expect(await row(page, 'Library/Caches/com.spotify.client').getByTestId('refused-note').innerText()).toBe(`Refused: ${refusal}`);
    expect(await row(page, '.npm').count(), 'an item no longer on disk leaves the list').toBe(0);
    expect(await tile(page, '.npm').count(), 'and the map').toBe(0);
    await expect.poll(() => inspector(page).innerText()).toContain('Moved to the Trash');
    expect(await inspector(page).innerText()).not.toContain('no longer listed');
    await page.close();
  });

  test('folders the scope leaves out are named for what they are; error rows show only their path, in path order', async () => {
    const report = { ...recordedReport,
      skipped: [...recordedReport.skipped, ...['.cache/huggingface', '.ollama'].map((rel) => ({ path: `${HOME}/${rel}`, reason: 'skipped by safe scan scope' }))] };
    const page = await openPage(context, script({ report }));
    await scanToEnd(page);
    const skipped = page.getByTestId('skipped');
    await skipped.getByText('skipped by safe scan scope', { exact: true }).click();
    const group = skipped.locator('details[open]');
    await group.locator('li').first().waitFor();
    const summary = await group.locator('summary').innerText();
    expect(summary).not.toContain('private or system data the scan does not read');
    expect(summary).toContain('hidden folders of tools that this app does not read');
    expect(summary).toContain('not in the totals');
    expect(await group.locator('li').filter({ hasText: '~/.ollama' }).innerText()).toContain('hidden tool folder, not read');
    expect(await group.locator('li').filter({ hasText: '~/Library/Mail' }).innerText()).toContain('private data, not read');

    const errors = page.getByTestId('errors');
    await errors.getByText('Permission denied (os error 13)', { exact: true }).click();
    const rows = await errors.locator('details[open] li').allInnerTexts();
    expect(rows.map((r) => r.trim())).toEqual([
      '~/Library/Containers/com.docker.docker/Data/log/host', '~/Library/Group Containers/group.com.docker/keys', '~/Library/Messages/Attachments/locked']);
    await page.close();
  });

  test('a depth of 0 is said as the 1 level the application used', async () => {
    const page = await openPage(context, script());
    await page.getByText('Scan limits').click();
    await page.getByLabel('Deepest folder level').fill('0');
    await scanToEnd(page);
    await expect.poll(() => page.getByTestId('depth-notice').innerText()).toContain('Counted up to 1 folder level deep.');
    await page.close();
  });
});

describe('smooth under a large report', () => {
  test('a problem group draws its rows only when opened, the first 200, with "Show all" drawing those in view', async () => {
    const page = await openPage(context, script({ report: { ...recordedReport, errors: errorsAt(5000) } }));
    await scanToEnd(page);
    const errors = page.getByTestId('errors');
    await expect.poll(() => errors.locator('details:not([open]) li').count()).toBe(0);
    await errors.getByText('Permission denied (os error 13)', { exact: true }).click();
    await expect.poll(() => errors.locator('details[open] li').count()).toBe(200);
    const first = await errors.locator('details[open] li').first().innerText();
    expect(first.trim()).toBe('~/Library/Containers/app-000000/Data');
    await errors.getByRole('button', { name: 'Show all 5,000' }).click();
    // Only the rows in view are drawn; each says its place in all 5,000, and the keyboard reaches the last.
    const rows = errors.getByRole('group', { name: '5,000 paths: Permission denied (os error 13)' });
    await rows.locator('li[aria-posinset="1"][aria-setsize="5000"]').waitFor();
    expect(await rows.locator('li').count()).toBeLessThan(200);
    await rows.focus();
    await page.keyboard.press('End');
    const last = rows.locator('li[aria-posinset="5000"]');
    await last.waitFor();
    expect((await last.innerText()).trim()).toBe('~/Library/Containers/app-004999/Data');
    await expect.poll(() => last.evaluate((li) => {
      const r = li.getBoundingClientRect();
      const box = li.closest('.virtual-rows')!.getBoundingClientRect();
      return r.top >= box.top && r.bottom <= box.bottom + 1;
    })).toBe(true);
    await page.close();
  });

  test('while progress streams over a shown report, the page never measures or lays out the map again', async () => {
    const page = await openPage(context, script({ holdScan: true, holdFromScan: 2, progressIntervalMs: 30 }));
    await scanToEnd(page);
    await page.evaluate(() => {
      const w = window as unknown as { __MAP_MEASURED__: number };
      w.__MAP_MEASURED__ = 0;
      const own = Object.getOwnPropertyDescriptor(Element.prototype, 'clientWidth');
      Object.defineProperty(Element.prototype, 'clientWidth', {
        configurable: true,
        get(this: Element) {
          if (this.id === 'treemap-box') w.__MAP_MEASURED__ += 1;
          return own?.get?.call(this);
        },
      });
    });
    // A progress line is on screen for one interval only, too briefly to be caught from outside on a
    // busy machine; the page itself notes when the first one is drawn and counts from there.
    await page.evaluate(() => {
      const w = window as unknown as { __MAP_MEASURED__: number; __STREAM_SEEN__: boolean };
      w.__STREAM_SEEN__ = false;
      const observer = new MutationObserver(() => {
        const line = document.querySelector('[data-testid="current-dir"]')?.textContent ?? '';
        if (!line.includes('~/Documents')) return;
        w.__MAP_MEASURED__ = 0;
        w.__STREAM_SEEN__ = true;
        observer.disconnect();
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.locator('#scan-button').click();
    await page.getByTestId('current-dir').filter({ hasText: '~/code/engine' }).waitFor();
    expect(await page.evaluate(() => (window as unknown as { __STREAM_SEEN__: boolean }).__STREAM_SEEN__)).toBe(true);
    expect(await page.evaluate(() => (window as unknown as { __MAP_MEASURED__: number }).__MAP_MEASURED__)).toBe(0);
    await page.close();
  });

  test('Cancel right after Scan again, before the page draws, cancels the scan', async () => {
    const page = await openPage(context, script({ holdScan: true, holdFromScan: 2, progressIntervalMs: 30 }));
    await scanToEnd(page);
    await page.evaluate(() => {
      const button = document.getElementById('scan-button') as HTMLButtonElement;
      button.click();
      button.click();
    });
    await expect.poll(async () => (await calls(page)).map((c) => c.command)).toContain('cancel_scan');
    await page.getByTestId('scan-status').filter({ hasText: 'Scan cancelled' }).waitFor();
    await page.close();
  });

  test('a window that gives no animation frames is still drawn', async () => {
    const held = await openPage(context, script());
    await held.evaluate(() => { window.requestAnimationFrame = () => 0; });
    await held.getByRole('button', { name: 'Scan home folder' }).click();
    await held.getByRole('heading', { name: 'Where the space goes' }).waitFor();
    await held.getByTestId('scan-status').filter({ hasText: 'Scan complete' }).waitFor();
    await held.close();
  });
});

describe('a map people can read and go down into', () => {
  test('every drawn tile is at least 6 px a side and in the keyboard order; tiles from 40 × 18 px carry a name', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await toMap(page);
    const tiles = await page.locator('button.tile').evaluateAll((all) => all.map((t) => {
      const r = t.getBoundingClientRect();
      const name = t.querySelector('.tile-name');
      return { w: r.width, h: r.height, named: !!name && (name as HTMLElement).offsetWidth > 0, text: name?.textContent ?? '', path: t.getAttribute('data-path') };
    }));
    for (const t of tiles) expect(Math.min(t.w, t.h), `${t.path} ${t.w}×${t.h}`).toBeGreaterThanOrEqual(6);
    for (const t of tiles.filter((x) => x.w >= 40 && x.h >= 18)) expect(t.named, `${t.path} ${t.w}×${t.h}`).toBe(true);
    expect(tiles.find((t) => t.path === `${HOME}/Library/Caches/com.spotify.client`)?.text, 'the app, not its bundle identifier').toBe('Spotify');
    // End goes to the last tile drawn.
    await page.locator('button.tile[tabindex="0"]').focus();
    await page.keyboard.press('End');
    const last = await page.evaluate(() => {
      const r = (document.activeElement as HTMLElement).getBoundingClientRect();
      return Math.min(r.width, r.height);
    });
    expect(last).toBeGreaterThanOrEqual(6);
    await page.close();
  });

  test('the tooltip goes away when the map changes under it', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await toMap(page);
    await tile(page, 'Downloads').hover();
    const tooltip = page.locator('.map-tooltip');
    await tooltip.filter({ hasText: 'Downloads' }).waitFor();
    await tile(page, 'Downloads').focus();
    await page.keyboard.press('Enter');
    await page.getByRole('navigation', { name: 'Map location' }).getByText('Downloads').waitFor();
    await expect.poll(() => tooltip.isHidden()).toBe(true);
    await page.keyboard.press('Backspace');
    await page.locator('.legend').getByRole('button', { name: /Personal folders/ }).hover();
    await page.locator('.legend').getByRole('button', { name: /Personal folders/ }).click();
    await expect.poll(() => tooltip.isHidden()).toBe(true);
    await page.close();
  });

  test('with the size tree, the map goes down three levels with a breadcrumb, and Back goes up one', async () => {
    const page = await openPage(context, script({ report: recordedReportWithTree }));
    await scanToEnd(page);
    const scan = (await calls(page)).find((c) => c.command === 'scan_default_locations');
    expect(scan?.args).toEqual({ options: { sizeTree: true, volume: true } });
    await toMap(page);
    const crumbs = page.getByRole('navigation', { name: 'Map location' });
    // Each level is opened once the one before it is drawn: a click on the
    // map being redrawn would land on the tile it replaces.
    const trail = ['Home'];
    for (const path of ['Documents', 'Documents/Thesis', 'Documents/Thesis/chapters', 'Documents/Thesis/chapters/figures']) {
      await tile(page, path).click();
      trail.push(path.split('/').pop()!);
      await expect.poll(async () => (await crumbs.locator('li').allInnerTexts()).map((t) => t.trim())).toEqual(trail);
    }
    await expect.poll(() => tile(page, 'Documents/Thesis/chapters/figures/render-a.tif').locator('.tile-name').innerText()).toBe('render-a.tif');
    await page.getByRole('button', { name: '← Back' }).click();
    await expect.poll(async () => (await crumbs.locator('li').allInnerTexts()).map((t) => t.trim())).toEqual(['Home', 'Documents', 'Thesis', 'chapters']);
    await crumbs.getByRole('button', { name: 'Documents' }).click();
    await expect.poll(() => page.locator(`button.tile[data-path="rest:${HOME}/Documents"] .tile-name`).innerText()).toBe('The rest of Documents');
    await page.close();
  });

  test('a disk image says its number is a file length', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await toMap(page);
    await tile(page, 'Downloads').click();
    await tile(page, 'Downloads/ubuntu-24.04-desktop-arm64.iso').click();
    await expect.poll(() => inspector(page).getByTestId('length-note').innerText()).toBe('2.8 GB file length; may take less space on disk');
    await page.close();
  });
});

describe('a low window and the keyboard', () => {
  test('at 900 × 640 the tray is one line with a Rescan button, and the map starts the view after a scan', async () => {
    const page = await openPage(context, script(), SMALL);
    await scanToEnd(page);
    const tray = await page.getByTestId('tray').boundingBox();
    expect(tray && tray.height).toBeLessThanOrEqual(52);
    await expect.poll(async () => (await page.locator('.map-section').boundingBox())?.y ?? -1).toBeLessThan(40);
    const map = await page.locator('#treemap-box').boundingBox();
    expect(map && map.y + map.height).toBeLessThanOrEqual((tray?.y ?? 0) + 1);
    await page.getByRole('button', { name: 'Rescan' }).click();
    await page.getByRole('button', { name: 'Stop scan' }).waitFor();
    await page.close();
  });

  test('one Tab stop skips the list, from its start to the problems', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await page.getByRole('tab', { name: /Folders/ }).focus();
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Skip the list');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('problems-title');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.closest('.problem-group') !== null)).toBe(true);
    await page.close();
  });
});
