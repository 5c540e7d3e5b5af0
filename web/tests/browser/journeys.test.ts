import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { calls, launchBrowser, openPage, scanToEnd, script } from './harness';
import { HOME, recordedReport } from '../../src/standin/recorded';
import { CONFIRMATION_TOKEN } from '../../src/config';
import { formatBytes } from '../../src/format';

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const tile = (page: Page, rel: string) => page.locator(`button.tile[data-path="${HOME}/${rel}"]`);
const pick = (page: Page, label: string) => page.getByRole('checkbox', { name: `Pick ${label} for the Trash` });

describe('what the application is and permits', () => {
  test('shows version, home, scope, deletion mode and the protected locations with their permissions', async () => {
    const page = await openPage(context, script());
    const about = page.getByRole('region', { name: 'This application' });
    await expect(about.getByText('0.1.0').innerText()).resolves.toBe('0.1.0');
    await expect(about.innerText()).resolves.toMatch(/\/Users\/ann[\s\S]*Only what you confirm, only into the Trash/);
    const locations = page.getByRole('region', { name: /Protected locations/ });
    const text = await locations.innerText();
    for (const permission of ['Desktop Folder', 'Photos and Pictures metadata', 'Movies folder', 'User Library; Full Disk Access may expose more entries']) {
      expect(text, permission).toContain(permission);
    }
    expect(await page.getByTestId('connection').innerText()).toBe('Connected');
    // The name and the version are each said once.
    const header = await page.locator('header.top').innerText();
    expect(header.match(/Vardlune Lite/g)).toHaveLength(1);
    expect(await page.getByText('0.1.0').count()).toBe(1);
    await page.close();
  });

  test('opens the Full Disk Access pane, and shows the application message when that fails', async () => {
    const page = await openPage(context, script());
    await page.getByRole('button', { name: 'Open Full Disk Access settings' }).click();
    await page.getByText('Switch on Vardlune Lite there').waitFor();
    expect((await calls(page)).map((c) => c.command)).toContain('open_full_disk_access_settings');
    await page.close();

    const failing = await openPage(context, script({ reject: { open_full_disk_access_settings: 'System Settings exited with status exit status: 1' } }));
    await failing.getByRole('button', { name: 'Open Full Disk Access settings' }).click();
    await failing.getByRole('alert').filter({ hasText: 'System Settings exited with status exit status: 1' }).waitFor();
    await failing.close();
  });
});

describe('scanning', () => {
  test('listens before it starts, shows live progress without moving the page, and cancels to a partial result', async () => {
    const page = await openPage(context, script({ holdScan: true, progressIntervalMs: 80 }));
    const panel = page.locator('.scan-panel');
    const idleHeight = (await panel.boundingBox())?.height;
    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('current-dir').filter({ hasText: '~/Documents' }).waitFor();
    const early = await page.locator('#fig-entries + dd').innerText();
    await page.getByTestId('current-dir').filter({ hasText: '~/code/engine' }).waitFor();
    const late = await page.locator('#fig-entries + dd').innerText();
    expect(Number(late.replace(/,/g, ''))).toBeGreaterThan(Number(early.replace(/,/g, '')));
    expect((await panel.boundingBox())?.height).toBe(idleHeight);

    const commands = (await calls(page)).map((c) => c.command);
    expect(commands.indexOf('listen scan-progress')).toBeLessThan(commands.indexOf('scan_default_locations'));

    await page.getByRole('button', { name: 'Cancel scan' }).click();
    await page.getByTestId('stop-banner').filter({ hasText: 'You cancelled this scan' }).waitFor();
    expect((await calls(page)).map((c) => c.command)).toContain('cancel_scan');
    expect(await page.getByTestId('total-bytes').innerText()).not.toBe('0 bytes');
    await page.getByTestId('skipped').getByText('scan cancelled by user').waitFor();
    expect((await panel.boundingBox())?.height).toBe(idleHeight);
    await page.close();
  });

  test('an entry-limited scan says so, still shows what it found, and passes the limits it was given', async () => {
    const limited = { ...recordedReport, skipped: [...recordedReport.skipped, { path: HOME, reason: 'entry limit reached (500)' }] };
    const page = await openPage(context, script({ report: limited }));
    await page.getByText('Scan limits').click();
    await page.getByLabel('Most files and folders to read').fill('500');
    await scanToEnd(page);
    await page.getByTestId('stop-banner').filter({ hasText: 'limit of 500 files and folders' }).waitFor();
    const scanCall = (await calls(page)).find((c) => c.command === 'scan_default_locations');
    expect(scanCall?.args).toEqual({ options: { maxEntries: 500, maxDepth: null, sizeTree: true, volume: true } });
    expect(await page.getByTestId('total-bytes').innerText()).toBe(formatBytes(recordedReport.totalBytes));
    await page.close();
  });

  test('a failed scan shows the application message and the page keeps working', async () => {
    const page = await openPage(context, script({ reject: { scan_default_locations: 'could not find home directory' } }));
    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('scan-status').filter({ hasText: 'The scan failed: could not find home directory' }).waitFor();
    expect(await page.getByRole('button', { name: 'Scan home folder' }).isEnabled()).toBe(true);
    await page.close();
  });
});

describe('looking', () => {
  test('a click and keyboard focus on the map show path, size and file count; hover shows a tooltip; tables sort', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    const inspector = page.getByTestId('inspector');
    await tile(page, 'Downloads').hover();
    const tooltip = page.locator('.map-tooltip');
    await tooltip.waitFor();
    expect(await tooltip.innerText()).toMatch(/Downloads[\s\S]*9\.8 GB · Personal folders[\s\S]*~\/Downloads/);
    expect(await inspector.innerText(), 'hover alone leaves the details as they were').not.toContain(`${HOME}/Downloads`);
    await tile(page, 'Downloads').click();
    await inspector.getByText(`${HOME}/Downloads`).waitFor();
    expect(await inspector.innerText()).toMatch(/9\.8 GB · 1,287 files/);
    await page.getByRole('button', { name: '← Back' }).click();

    await page.mouse.move(0, 0);
    await page.locator('button.tile[tabindex="0"]').focus();
    await inspector.getByText(`${HOME}/Downloads`).waitFor();
    await tile(page, 'Library/Containers/com.docker.docker').focus();
    await inspector.getByText(`${HOME}/Library/Containers/com.docker.docker`).waitFor();
    // Arrow keys follow the picture: the next tile lies to the right and shares part of the edge.
    const box = () => page.evaluate(() => {
      const r = (document.activeElement as HTMLElement).getBoundingClientRect();
      return { x: r.x, y: r.y, right: r.right, bottom: r.bottom };
    });
    const before = await box();
    await page.keyboard.press('ArrowRight');
    const after = await box();
    expect(after.x, 'the next tile starts right of the first').toBeGreaterThanOrEqual(before.right - 1);
    expect(Math.min(before.bottom, after.bottom) - Math.max(before.y, after.y), 'the two share part of an edge').toBeGreaterThan(0);
    const label = await page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? '');
    const path = await page.evaluate(() => document.activeElement?.getAttribute('data-path') ?? '');
    await inspector.getByText(path).waitFor();
    expect(label).toMatch(/^[^,]+, [\d.]+ (GB|MB), /);
    await tile(page, 'Movies').focus();
    await inspector.getByText(`${HOME}/Movies`).waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toMatch(/^Movies, 18\.2 GB, Media libraries, 214 files/);
    expect(await inspector.innerText()).toMatch(/Gone for good|gone for good/);

    const sizeHeader = page.getByTestId('table-dirs').getByRole('columnheader', { name: /Size/ });
    expect(await sizeHeader.getAttribute('aria-sort')).toBe('descending');
    await sizeHeader.getByRole('button').click();
    await expect.poll(() => sizeHeader.getAttribute('aria-sort')).toBe('ascending');
    const firstRow = page.getByTestId('table-dirs').locator('tbody tr').first();
    expect(await firstRow.getAttribute('data-path')).toBe(`${HOME}/code/ml/.mypy_cache`);

    await page.getByTestId('table-dirs').getByRole('button', { name: /node_modules/ }).click();
    await page.locator('.details-row').getByText("The package manager's next install").waitFor();
    await page.close();
  });

  test('skipped paths and errors are grouped by reason and open to show each path', async () => {
    const page = await openPage(context, script());
    await scanToEnd(page);
    const errors = page.getByTestId('errors');
    await errors.getByText('Permission denied (os error 13)', { exact: true }).click();
    await errors.getByText('~/Library/Group Containers/group.com.docker/keys').waitFor();
    expect(await errors.getByText('3 paths').count()).toBe(1);
    expect(await page.getByTestId('skipped').getByText('10 paths').count()).toBe(1);
    await page.close();
  });
});

describe('moving to the Trash', () => {
  const spotify = `${HOME}/Library/Caches/com.spotify.client`;
  const refusal = 'free cleanup only supports approved personal files and regenerable cache folders';

  test('pick at most three, confirm, see each outcome with the refusal reason, and the totals and picture update', async () => {
    const page = await openPage(context, script({ refuse: { [spotify]: refusal } }));
    await scanToEnd(page);
    const before = recordedReport.totalBytes;

    expect(await page.getByTestId('table-dirs').locator(`tr[data-path="${HOME}/Downloads"] input`).count()).toBe(0);
    await pick(page, 'DerivedData').check();
    await pick(page, 'Spotify').check();
    await page.getByRole('tab', { name: /Files/ }).click();
    await pick(page, 'Xcode_15.4.xip').check();
    await pick(page, 'setup.dmg').click();
    await page.getByTestId('tray').getByText('At most 3 items can be moved at a time').waitFor();
    expect(await pick(page, 'setup.dmg').isChecked()).toBe(false);

    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Move 3 items to the Trash?' });
    const text = await dialog.innerText();
    expect(text).toMatch(/go to the Trash, not away for good/);
    expect(text).toMatch(/DerivedData[\s\S]*12\.6 GB[\s\S]*com\.spotify\.client[\s\S]*1\.9 GB[\s\S]*Xcode_15\.4\.xip[\s\S]*3\.2 GB/);
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Keep them');
    await dialog.getByRole('button', { name: 'Move to Trash', exact: true }).click();

    const outcomes = page.getByTestId('outcomes');
    await outcomes.waitFor();
    expect(await outcomes.innerText()).toMatch(new RegExp(`Spotify[\\s\\S]*Not moved: ${refusal}`));
    expect(await outcomes.locator('li.ok').count()).toBe(2);
    const move = (await calls(page)).find((c) => c.command === 'move_paths_to_trash');
    expect(move?.args).toEqual({
      paths: [`${HOME}/Library/Developer/Xcode/DerivedData`, spotify, `${HOME}/Downloads/Xcode_15.4.xip`],
      confirmation: CONFIRMATION_TOKEN,
    });
    await page.getByRole('button', { name: 'Done' }).click();

    const after = before - 12.6e9 - 3.2e9;
    expect(await page.getByTestId('total-bytes').innerText()).toBe(formatBytes(after));
    expect(await page.getByTestId('moved-bytes').innerText()).toBe(formatBytes(15.8e9));
    expect(await tile(page, 'Library/Developer/Xcode/DerivedData').count()).toBe(0);
    expect(await tile(page, 'Library/Caches/com.spotify.client').count()).toBe(1);
    expect(await tile(page, 'Downloads').getAttribute('aria-label')).toMatch(/6\.6 GB, Personal folders, 1,286 files/);
    await tile(page, 'Library/Caches/com.spotify.client').click();
    await page.getByTestId('inspector').getByText(`The application refused to move it: ${refusal}`).waitFor();
    expect(await page.getByTestId('tray').innerText()).toMatch(/0 of 3 picked/);
    await page.close();
  });

  test('a refused request shows the application message and changes nothing', async () => {
    const page = await openPage(context, script({ reject: { move_paths_to_trash: 'confirmation token is required' } }));
    await scanToEnd(page);
    await pick(page, '.npm').check();
    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByTestId('move-error').filter({ hasText: 'confirmation token is required' }).waitFor();
    await page.keyboard.press('Escape');
    expect(await page.getByTestId('total-bytes').innerText()).toBe(formatBytes(recordedReport.totalBytes));
    expect(await tile(page, '.npm').count()).toBe(1);
    await page.close();
  });
});

describe('outside the application', () => {
  test('without an interface the page says so and offers nothing that would fail', async () => {
    const page = await openPage(context, null);
    await page.getByTestId('no-interface').waitFor();
    expect(await page.getByTestId('connection').innerText()).toBe('Not connected');
    expect(await page.getByRole('button', { name: 'Scan home folder' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Open Full Disk Access settings' }).isDisabled()).toBe(true);
    await page.close();
  });

  test('an interface installed after the page starts is found through the ready event', async () => {
    const page = await openPage(context, script({ installDelayMs: 600 }));
    await page.getByTestId('connection').filter({ hasText: 'Connected' }).waitFor();
    expect(await page.getByTestId('no-interface').count()).toBe(0);
    await page.close();
  });

  test('a failing environment call shows the application message', async () => {
    const page = await openPage(context, script({ reject: { scan_environment: 'Command scan_environment not allowed by ACL' } }));
    await page.getByRole('alert').filter({ hasText: 'Command scan_environment not allowed by ACL' }).waitFor();
    await page.close();
  });
});
