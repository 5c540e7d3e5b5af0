import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { LARGE, SMALL, axeViolations, launchBrowser, openPage, scanToEnd, screenshot, script } from './harness';
import { HOME, recordedReportWithTree } from '../../src/standin/recorded';
import { generatedReport } from '../../src/standin/generated';

// Pictures of each stage at the window's default and minimum sizes, light and
// dark, written to test-results/ for a person to look at. The checks guard
// against layout breakage, and axe-core looks at every stage.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const overflow = (page: Page) => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

const sizes = [
  ['1160x820', LARGE],
  ['900x640', SMALL],
] as const;

const schemes = sizes.flatMap(([name, viewport]) => (['light', 'dark'] as const).map((scheme) => [name, scheme, viewport] as const));

describe.each(schemes)('at %s, %s', (size, scheme, viewport) => {
  const name = scheme === 'light' ? size : `${size}-dark`;
  const shot = async (page: Page, stage: string) => {
    await screenshot(page, `${name}-${stage}`);
    expect(await axeViolations(page), `${name}-${stage}`).toEqual([]);
  };
  test('every stage fits the window width and passes axe-core', async () => {
    let page = await openPage(context, script({ holdScan: true, progressIntervalMs: 60 }), viewport, scheme);
    await page.getByTestId('connection').filter({ hasText: 'Connected' }).waitFor();
    await shot(page, '1-before-scan');

    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('current-dir').filter({ hasText: '~/' }).waitFor();
    await page.waitForTimeout(400);
    await shot(page, '2-scanning');
    await page.getByRole('button', { name: 'Cancel scan' }).click();
    await page.getByTestId('stop-banner').waitFor();
    await shot(page, '2-cancelled');

    await page.close();

    const refusal = 'free cleanup only supports approved personal files and regenerable cache folders';
    // A large report with the size tree; the second scan keeps running, to be seen in progress over it.
    const errors = Array.from({ length: 5000 }, (_, i) => {
      const path = `${HOME}/Library/Containers/app-${i}/Data`;
      return { path, reason: `IO error for operation on ${path}: Permission denied (os error 13)` };
    });
    page = await openPage(context, script({ report: { ...recordedReportWithTree, errors }, holdScan: true, holdFromScan: 2,
      refuse: { [`${HOME}/Library/Caches/com.spotify.client`]: refusal } }), viewport, scheme);
    await scanToEnd(page);
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    await page.locator(`button.tile[data-path="${HOME}/.npm"]`).click();
    await page.locator(`button.tile[data-path="${HOME}/Library/Developer/Xcode/DerivedData"]`).hover();
    await shot(page, '3-results');
    await page.locator(`button.tile[data-path="${HOME}/Downloads"]`).click();
    await page.getByRole('navigation', { name: 'Map location' }).getByText('Downloads').waitFor();
    await page.locator(`button.tile[data-path="${HOME}/Downloads/Xcode_15.4.xip"]`).hover();
    await shot(page, '3-zoomed');
    await page.getByRole('navigation', { name: 'Map location' }).getByRole('button', { name: 'Home' }).click();
    for (const rel of ['Documents', 'Documents/Thesis', 'Documents/Thesis/chapters']) {
      await page.locator(`button.tile[data-path="${HOME}/${rel}"]`).click();
    }
    await page.getByRole('navigation', { name: 'Map location' }).getByText('chapters').waitFor();
    await page.locator(`button.tile[data-path="${HOME}/Documents/Thesis/chapters/figures"]`).hover();
    await shot(page, '3-three-levels-down');
    await page.getByRole('navigation', { name: 'Map location' }).getByRole('button', { name: 'Home' }).click();

    for (const label of ['DerivedData', 'Xcode_15.4.xip', 'Spotify']) {
      await page.getByRole('tab', { name: label === 'Xcode_15.4.xip' ? /Files/ : /Folders/ }).click();
      await page.getByRole('checkbox', { name: `Pick ${label} for the Trash` }).check();
    }
    await page.getByRole('tab', { name: /Folders/ }).click();
    await page.getByRole('button', { name: /^Scan again/ }).scrollIntoViewIfNeeded();
    await page.getByRole('heading', { name: 'Largest items' }).scrollIntoViewIfNeeded();
    await shot(page, '4-tables-picked');

    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    await shot(page, '5-confirm');
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByTestId('outcomes').waitFor();
    await shot(page, '6-outcome');
    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    // Folded into its folder on the home map; its row in the folders table shows the same details.
    await page.locator(`tr[data-path="${HOME}/Library/Caches/com.spotify.client"] .row-name`).click();
    await page.getByTestId('inspector').getByText('The application refused to move it').waitFor();
    await shot(page, '6-refused-map');
    await page.locator(`tr[data-path="${HOME}/Library/Caches/com.spotify.client"]`).scrollIntoViewIfNeeded();
    await shot(page, '6-refused-row');

    await page.getByRole('heading', { name: 'Skipped and unreadable' }).scrollIntoViewIfNeeded();
    await page.locator('.problem-group summary').first().click();
    await shot(page, '7-problems');
    const errorsList = page.getByTestId('errors');
    await errorsList.getByText('Permission denied (os error 13)', { exact: true }).click();
    await errorsList.getByRole('button', { name: 'Show all 5,000' }).click();
    await errorsList.locator('.virtual-rows li[aria-posinset="1"]').waitFor();
    await errorsList.locator('.virtual-rows').evaluate((box) => { box.scrollTop = box.scrollHeight * 0.4; });
    await errorsList.locator('.virtual-rows li[aria-posinset="2001"]').waitFor();
    await errorsList.locator('.virtual-rows').scrollIntoViewIfNeeded();
    await shot(page, '7-problems-all');

    await page.locator('#scan-button').scrollIntoViewIfNeeded();
    await page.locator('#scan-button').click();
    await page.getByTestId('previous-banner').waitFor();
    await page.getByTestId('current-dir').filter({ hasText: '~/code' }).waitFor();
    await shot(page, '8-rescan-over-large-report');
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    await shot(page, '8-rescan-map');
    await page.locator('#scan-button').click();
    await page.getByTestId('stop-banner').waitFor();

    expect(await overflow(page)).toBe(0);
    await page.close();
  }, 120_000);

  test('a generated home: the nested map, an opened folder and the list under it, one kind', async () => {
    const page = await openPage(context, script({ report: generatedReport(HOME, 1, 0.15), volume: { capacityBytes: 500e9, availableBytes: 212e9 } }), viewport, scheme);
    await scanToEnd(page);
    const list = page.getByTestId('folder-list');
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    await shot(page, '9-home-map');
    await list.evaluate((l) => l.scrollIntoView({ block: 'end' }));
    await shot(page, '9-home-list');
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    await page.locator(`button.tile[data-path="${HOME}/Library"]`).click();
    await page.getByRole('navigation', { name: 'Map location' }).getByText('Library').waitFor();
    await shot(page, '10-library-map');
    await list.evaluate((l) => l.scrollIntoView({ block: 'end' }));
    await shot(page, '10-library-list');
    await page.getByRole('navigation', { name: 'Map location' }).getByRole('button', { name: 'Home' }).click();
    await page.locator('.legend').getByRole('button', { name: /Personal folders/ }).click();
    await page.locator('.legend').getByRole('button', { name: 'Show every kind' }).waitFor();
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    await shot(page, '11-one-kind');
    expect(await overflow(page)).toBe(0);
    await page.close();
  });
});

test('outside the application', async () => {
  const page = await openPage(context, null, SMALL);
  await page.getByTestId('no-interface').waitFor();
  await screenshot(page, '900x640-no-interface');
  expect(await axeViolations(page)).toEqual([]);
  await page.close();
});
