import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext } from 'playwright-core';
import { LARGE, SMALL, launchBrowser, openPage, scanToEnd, screenshot, script } from './harness';
import { HOME } from '../../src/standin/recorded';

// Pictures of each stage at the window's default and minimum sizes, written to
// test-results/ for a person to look at. The checks guard against layout breakage.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const sizes = [
  ['1160x820', LARGE],
  ['900x640', SMALL],
] as const;

describe.each(sizes)('at %s', (name, viewport) => {
  test('every stage fits the window width', async () => {
    let page = await openPage(context, script({ holdScan: true, progressIntervalMs: 60 }), viewport);
    await page.getByText('Connected to Vardlune Lite').waitFor();
    await screenshot(page, `${name}-1-before-scan`);

    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('current-dir').filter({ hasText: '~/' }).waitFor();
    await page.waitForTimeout(400);
    await screenshot(page, `${name}-2-scanning`);
    await page.getByRole('button', { name: 'Cancel scan' }).click();
    await page.getByTestId('stop-banner').waitFor();

    await page.close();

    const refusal = 'free cleanup only supports approved personal files and regenerable cache folders';
    page = await openPage(context, script({ refuse: { [`${HOME}/Library/Caches/com.spotify.client`]: refusal } }), viewport);
    await scanToEnd(page);
    await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
    await page.locator(`button.tile[data-path="${HOME}/Library/Developer/Xcode/DerivedData"]`).hover();
    await screenshot(page, `${name}-3-results`);

    for (const label of ['DerivedData', 'Xcode_15.4.xip', 'com.spotify.client']) {
      await page.getByRole('tab', { name: label === 'Xcode_15.4.xip' ? /Files/ : /Folders/ }).click();
      await page.getByRole('checkbox', { name: `Pick ${label} for the Trash` }).check();
    }
    await page.getByRole('tab', { name: /Folders/ }).click();
    await page.getByRole('button', { name: /^Scan again/ }).scrollIntoViewIfNeeded();
    await page.getByRole('heading', { name: 'Largest items' }).scrollIntoViewIfNeeded();
    await screenshot(page, `${name}-4-tables-picked`);

    await page.getByRole('button', { name: /Review and move to Trash/ }).click();
    await screenshot(page, `${name}-5-confirm`);
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByTestId('outcomes').waitFor();
    await screenshot(page, `${name}-6-outcome`);
    await page.getByRole('button', { name: 'Done' }).click();

    await page.getByRole('heading', { name: 'Skipped and unreadable' }).scrollIntoViewIfNeeded();
    await page.locator('.problem-group summary').first().click();
    await screenshot(page, `${name}-7-problems`);

    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    expect(overflow).toBe(0);
    await page.close();
  });
});

test('dark colour scheme at the minimum size', async () => {
  const page = await openPage(context, script(), SMALL, 'dark');
  await scanToEnd(page);
  await page.locator(`button.tile[data-path="${HOME}/.npm"]`).click();
  await screenshot(page, '900x640-dark-results');
  await page.getByRole('heading', { name: 'Largest items' }).evaluate((h) => h.scrollIntoView());
  await screenshot(page, '900x640-dark-tables');
  await page.close();
});

test('outside the application', async () => {
  const page = await openPage(context, null, SMALL);
  await page.getByTestId('no-interface').waitFor();
  await screenshot(page, '900x640-no-interface');
  await page.close();
});
