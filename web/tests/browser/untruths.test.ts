import { afterAll, beforeAll, expect, test } from 'vitest';
import type { BrowserContext } from 'playwright-core';
import { SMALL, launchBrowser, openPage, scanToEnd, script } from './harness';
import { HOME, recordedReport } from '../../src/standin/recorded';

// Small things the page said that were not so: a file in the Trash, paths in text
// order, a cut count in the tray, a tooltip left over from another window size.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

test('a file in the Trash says so; unreadable paths come in number order; the tray count is whole at 900 × 640; a resize takes the tooltip away', async () => {
  const errors = [1, 10, 11, 2].map((n) => {
    const path = `${HOME}/Documents/vault ${n}`;
    return { path, reason: `IO error for operation on ${path}: Permission denied (os error 13)` };
  });
  const page = await openPage(context, script({ report: { ...recordedReport, errors } }), SMALL);
  await scanToEnd(page);

  await page.getByRole('tab', { name: /Files/ }).click();
  await page.locator(`tr[data-path="${HOME}/.Trash/old-backup.zip"] .row-name`).click();
  const trashed = await page.locator('.details-row').innerText();
  expect(trashed).toContain('A file already in your Trash.');
  expect(trashed).not.toContain('may still need it');

  const group = page.getByTestId('errors');
  await group.getByText('Permission denied (os error 13)', { exact: true }).click();
  await expect.poll(async () => (await group.locator('details[open] li').allInnerTexts()).map((t) => t.trim()))
    .toEqual(['~/Documents/vault 1', '~/Documents/vault 2', '~/Documents/vault 10', '~/Documents/vault 11']);

  await page.getByRole('tab', { name: /Folders/ }).click();
  for (const name of ['DerivedData', 'Spotify', '.npm']) await page.getByRole('checkbox', { name: `Pick ${name} for the Trash` }).check();
  const count = page.getByTestId('tray').locator('.tray-text p').first();
  await expect.poll(() => count.innerText()).toMatch(/^3 of 3 picked/);
  expect(await count.evaluate((p) => p.scrollWidth <= p.clientWidth)).toBe(true);

  await page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
  await page.locator(`button.tile[data-path="${HOME}/Downloads"]`).hover();
  const tooltip = page.locator('.map-tooltip');
  await tooltip.filter({ hasText: 'Downloads' }).waitFor();
  await page.setViewportSize({ width: 1000, height: 640 });
  await expect.poll(() => tooltip.isHidden()).toBe(true);
  await page.close();
});
