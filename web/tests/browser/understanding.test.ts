import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { SMALL, calls, launchBrowser, openPage, scanToEnd, script } from './harness';
import { HOME, recordedProgress, recordedReport } from '../../src/standin/recorded';
import { formatBytes } from '../../src/format';
import { HISTORY_KEY } from '../../src/history';

// Journeys for what a person needs to understand the results and trust them:
// two kinds of space, details that stay put, a map that opens folders, limits
// said out loud, and numbers that survive a new scan.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const GB = 1e9;
const tile = (page: Page, rel: string) => page.locator(`button.tile[data-path="${HOME}/${rel}"]`);
const row = (page: Page, rel: string) => page.locator(`tr[data-path="${HOME}/${rel}"]`);
const focused = (page: Page) => page.evaluate(() => ({
  id: document.activeElement?.id ?? '', text: document.activeElement?.textContent?.trim() ?? '',
  path: document.activeElement?.getAttribute('data-path') ?? '',
}));
const toMap = (page: Page) => page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());

describe('two kinds of space', () => {
  test('caches that rebuild and personal files have their own totals and tags, in the tables, the tray and the confirmation', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    // Movable caches: DerivedData, Spotify, .npm, go-build, Google, Bun. Movable files: the eight in Desktop, Downloads, Movies.
    const rebuilt = (12.6 + 1.9 + 0.94 + 0.7 + 0.52 + 0.38) * GB;
    const yours = (6.4 + 3.2 + 2.8 + 1.9 + 1.1 + 0.95 + 0.48 + 0.21) * GB;
    await expect.poll(() => page.getByTestId('rebuilt-bytes').innerText()).toBe(formatBytes(rebuilt));
    await expect.poll(() => page.getByTestId('review-bytes').innerText()).toBe(formatBytes(yours));
    await expect.poll(() => row(page, 'Library/Developer/Xcode/DerivedData').innerText()).toContain('Rebuilt automatically');
    await expect.poll(() => row(page, 'Downloads').innerText()).not.toMatch(/Rebuilt automatically|Your file/);

    await page.getByRole('checkbox', { name: 'Pick DerivedData for the Trash' }).check();
    await page.getByRole('tab', { name: /Files/ }).click();
    const types: [string, string][] = [
      ['Downloads/ubuntu-24.04-desktop-arm64.iso', 'Disk image'], ['Downloads/Xcode_15.4.xip', 'Installer'],
      ['Movies/Family/2023 Summer.mov', 'Video'], ['Desktop/Project handoff.zip', 'Archive'], ['Documents/Taxes 2023.pdf', 'Document'],
    ];
    for (const [rel, type] of types) await expect.poll(() => row(page, rel).locator('td.kind').innerText()).toContain(type);
    await expect.poll(() => row(page, 'Downloads/Xcode_15.4.xip').innerText()).toContain('Your file — review');
    await page.getByRole('checkbox', { name: 'Pick Xcode_15.4.xip for the Trash' }).check();

    await expect.poll(() => page.getByTestId('tray').innerText()).toMatch(/DerivedData\s*Rebuilt automatically[\s\S]*Xcode_15\.4\.xip\s*Your file — review/);
    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    await page.getByRole('alertdialog').waitFor();
    const rows = await page.locator('.confirm-list li').allInnerTexts();
    expect(rows[0]).toMatch(/DerivedData\s*Rebuilt automatically/);
    expect(rows[1]).toMatch(/Xcode_15\.4\.xip\s*Your file — review/);
    expect(rows[2]).toMatch(/Together\s*12\.6 GB rebuilt automatically, 3\.2 GB of your files\s*15\.8 GB/);
    await page.close();
  });

  test('a folder counted one level deep says "at least"; rows with the same name show their project', async () => {
    const report = { ...recordedReport, topDirs: [...recordedReport.topDirs,
      { label: 'node_modules', path: `${HOME}/code/site/node_modules`, bytes: 0.3 * GB, files: 0 }] };
    const page = await openPage(context, script({ report }));
    await scanToEnd(page);
    await expect.poll(() => row(page, '.npm').locator('td.size').innerText()).toBe('at least 940 MB');
    await expect.poll(() => row(page, 'code/atlas/node_modules').locator('.label').innerText()).toBe('atlas › node_modules');
    await expect.poll(() => row(page, 'code/site/node_modules').locator('.label').innerText()).toBe('site › node_modules');
    await page.close();
  });
});

describe('the map', () => {
  test('no hover trap: the details and the pick button stay with the tile that was clicked while the pointer crosses others', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await toMap(page);
    await tile(page, 'Library/Developer/Xcode/DerivedData').click();
    const inspector = page.getByTestId('inspector');
    await inspector.getByText(`${HOME}/Library/Developer/Xcode/DerivedData`).waitFor();
    await tile(page, 'Library/Caches/com.spotify.client').hover();
    await page.locator('.map-tooltip').filter({ hasText: 'com.spotify.client' }).waitFor();
    const pickButton = inspector.getByRole('button', { name: 'Pick for the Trash' });
    await pickButton.hover();
    await expect.poll(() => page.locator('.map-tooltip').isHidden()).toBe(true);
    await pickButton.click();
    await expect.poll(() => page.getByTestId('tray').innerText()).toMatch(/1 of 3 picked[\s\S]*DerivedData/);
    await expect.poll(() => page.getByTestId('tray').innerText()).not.toContain('com.spotify.client');
    await page.close();
  });

  test('a folder opens to its largest files with a breadcrumb; Enter picks a file; Backspace goes back to the folder tile', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await toMap(page);
    await tile(page, 'Downloads').focus();
    await page.keyboard.press('Enter');
    const crumbs = page.getByRole('navigation', { name: 'Map location' });
    await crumbs.getByText('Downloads').waitFor();
    expect((await crumbs.locator('li').allInnerTexts()).map((t) => t.trim())).toEqual(['Home', 'Downloads']);
    for (const rel of ['Downloads/Xcode_15.4.xip', 'Downloads/ubuntu-24.04-desktop-arm64.iso', 'Downloads/setup.dmg']) {
      await expect.poll(() => tile(page, rel).count()).toBe(1);
    }
    await expect.poll(() => page.locator(`button.tile[data-path="rest:${HOME}/Downloads"]`).getAttribute('aria-label')).toMatch(/^The rest of Downloads, /);
    await expect.poll(() => page.getByTestId('inspector').innerText()).toContain(`${HOME}/Downloads`);

    await tile(page, 'Downloads/Xcode_15.4.xip').focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByTestId('tray').innerText()).toMatch(/1 of 3 picked[\s\S]*Xcode_15\.4\.xip/);

    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => document.activeElement?.getAttribute('data-path')?.endsWith('/Downloads'));
    expect((await crumbs.locator('li').allInnerTexts()).map((t) => t.trim())).toEqual(['Home']);
    await expect.poll(() => tile(page, 'Library/Containers/com.docker.docker').count()).toBe(1);
    await page.close();
  });

  test('the legend shows one kind at a time in the map and the tables', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await page.locator('.legend').getByRole('button', { name: /Dependency folders/ }).click();
    const paths = await page.getByTestId('table-dirs').locator('tbody tr[data-path]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-path')));
    expect(paths.sort()).toEqual([`${HOME}/code/atlas/node_modules`, `${HOME}/code/ml/.venv`]);
    await expect.poll(() => page.locator('button.tile').evaluateAll((t) => t.map((b) => b.getAttribute('data-path')).sort()))
      .toEqual([`${HOME}/code/atlas/node_modules`, `${HOME}/code/ml/.venv`]);
    await page.locator('.legend').getByRole('button', { name: 'Show every kind' }).click();
    await page.waitForFunction((n) => document.querySelectorAll('[data-testid="table-dirs"] tbody tr[data-path]').length === n,
      recordedReport.topDirs.length);
    await page.close();
  });
});

describe('limits said out loud', () => {
  test('the depth notice says how deep the scan counted, and "Scan deeper" scans again with a deeper limit', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    const notice = page.getByTestId('depth-notice');
    await expect.poll(() => notice.innerText()).toContain('Counted up to 10 folder levels deep.');
    await notice.getByRole('button', { name: 'Scan deeper' }).click();
    await notice.filter({ hasText: 'Counted up to 20 folder levels deep.' }).waitFor();
    const scans = (await calls(page)).filter((c) => c.command === 'scan_default_locations');
    expect(scans).toHaveLength(2);
    expect(scans[1].args).toEqual({ options: { maxEntries: null, maxDepth: 20, sizeTree: true, volume: true } });
    await page.close();
  });

  test('a scan that counted nothing says why and what to do', async () => {
    const empty = { ...recordedReport, totalBytes: 0, totalFiles: 0, totalDirs: 0, topDirs: [], topFiles: [], roots: [] };
    const page = await openPage(context, script({ report: empty }));
    await scanToEnd(page);
    await expect.poll(() => page.getByTestId('empty-banner').innerText()).toMatch(/counted no files[\s\S]*Full Disk Access[\s\S]*limits/);
    await page.close();
  });
});

describe('numbers that stay true', () => {
  test('a new scan keeps the session total, marks the old results as previous, disables Review and keeps the focus on the scan button', async () => {
    const page = await openPage(context, script({ holdScan: true, holdFromScan: 2, progressIntervalMs: 30 }));
    await scanToEnd(page);
    await page.getByRole('checkbox', { name: 'Pick .npm for the Trash' }).check();
    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => page.getByTestId('moved-bytes').innerText()).toBe('940 MB');
    await page.getByRole('checkbox', { name: 'Pick DerivedData for the Trash' }).check();

    await page.locator('#scan-button').focus();
    await page.keyboard.press('Enter');
    await page.getByTestId('previous-banner').waitFor();
    await expect.poll(() => focused(page)).toMatchObject({ id: 'scan-button', text: 'Cancel scan' });
    await expect.poll(() => page.locator('#tray-review').isDisabled()).toBe(true);
    await expect.poll(() => page.getByRole('checkbox', { name: 'Pick DerivedData for the Trash' }).isDisabled()).toBe(true);

    await page.keyboard.press('Enter');
    await page.getByTestId('stop-banner').filter({ hasText: 'You cancelled this scan' }).waitFor();
    await expect.poll(() => focused(page)).toMatchObject({ id: 'scan-button', text: 'Scan again' });
    await expect.poll(() => page.getByTestId('moved-bytes').innerText()).toBe('940 MB');
    await expect.poll(() => page.locator('.total').filter({ hasText: 'Moved to the Trash this session' }).innerText())
      .toMatch(/the space comes back when you empty the Trash/);
    await page.close();
  });

  test('a long folder path at 900 px never widens the page past the window', async () => {
    const deep = `${HOME}/${Array.from({ length: 30 }, (_, i) => `a-rather-long-folder-name-${i}`).join('/')}`;
    const progress = recordedProgress.map((p) => ({ ...p, currentDir: deep }));
    const page = await openPage(context, script({ progress, holdScan: true, progressIntervalMs: 30 }), SMALL);
    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('current-dir').filter({ hasText: 'a-rather-long-folder-name-29' }).waitFor();
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth)).toBe(0);
    const cancel = await page.getByRole('button', { name: 'Cancel scan' }).boundingBox();
    expect(cancel && cancel.x + cancel.width <= SMALL.width).toBe(true);
    const elapsed = await page.locator('#fig-elapsed').boundingBox();
    expect(elapsed && elapsed.x + elapsed.width <= SMALL.width).toBe(true);
    await page.close();
  });

  test('a double click on "Review and move" leaves the confirmation open', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await page.getByRole('checkbox', { name: 'Pick .npm for the Trash' }).check();
    // The second click of a person's double click comes a moment later, when the dialog's backdrop is already there.
    const box = await page.getByRole('button', { name: /Review and move to Trash/ }).boundingBox();
    if (!box) throw new Error('no Review button');
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.getByRole('alertdialog').waitFor();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForTimeout(150);
    expect(await page.getByRole('alertdialog').count()).toBe(1);
    await page.close();
  });

  test('a cache that refilled since the last scans says how much, with a line of its sizes; only this browser remembers', async () => {
    const day = 24 * 3600 * 1000;
    const at = recordedReport.scannedAtEpochMs;
    const path = `${HOME}/Library/Developer/Xcode/DerivedData`;
    const seeded = await openPage(context, script());
    await seeded.evaluate(([key, value]) => localStorage.setItem(key, value),
      [HISTORY_KEY, JSON.stringify({ [path]: [{ at: at - 9 * day, bytes: 9 * GB }, { at: at - 3 * day, bytes: 10.5 * GB }] })]);
    await seeded.reload();
    await scanToEnd(seeded);
    const on = new Date(at - 3 * day).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
    await expect.poll(() => row(seeded, 'Library/Developer/Xcode/DerivedData').getByTestId('growth').innerText()).toBe(`+2.1 GB since the scan on ${on}`);
    await tile(seeded, 'Library/Developer/Xcode/DerivedData').click();
    const history = seeded.getByTestId('history');
    await expect.poll(() => history.innerText()).toContain(`+2.1 GB since the scan on ${on}`);
    await expect.poll(() => history.locator('svg.sparkline polyline').count()).toBe(1);
    const kept = await seeded.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '{}'), HISTORY_KEY);
    expect(kept[path].map((r: { bytes: number }) => r.bytes)).toEqual([9 * GB, 10.5 * GB, 12.6 * GB]);
    await seeded.close();
  });
});
