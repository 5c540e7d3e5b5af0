import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { LARGE, SMALL, axeViolations, launchBrowser, openPage, scanToEnd, screenshot, script } from './harness';
import { HOME } from '../../src/standin/recorded';
import { generatedReport } from '../../src/standin/generated';
import { treeNode } from '../../src/model';

// Journeys over a generated home: one picture of the space, a map that shows the
// deep items on its first screen, and Back that goes back.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const report = generatedReport(HOME, 1, 0.15);
const docker = `${HOME}/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw`;
const toMap = (page: Page) => page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
const tile = (page: Page, path: string) => page.locator(`button.tile[data-path="${path}"]`);
const crumbs = async (page: Page) => (await page.getByRole('navigation', { name: 'Map location' }).locator('li').allInnerTexts()).map((t) => t.trim());
const details = (page: Page) => page.getByTestId('inspector');

describe('the map of a generated home', () => {
  test.each([['large', LARGE], ['small', SMALL]] as const)('at the %s size: every drawn item of 1%% of the home or more is named, the largest file is on the first screen', async (name, size) => {
    const page = await openPage(context, script({ report, volume: { capacityBytes: 500e9, availableBytes: 212e9 } }), size);
    await scanToEnd(page);
    expect(await page.getByTestId('disk-line').innerText()).toMatch(/^[\d.]+ GB in your home · 212 GB free of 500 GB$/);
    await toMap(page);
    await screenshot(page, `space-home-${name}`);
    const tiles = await page.locator('button.tile').evaluateAll((all) => all.map((t) => {
      const n = t.querySelector('.tile-name') as HTMLElement | null;
      return { path: t.getAttribute('data-path') ?? '', named: !!n && n.offsetWidth > 0 && n.offsetHeight > 0, text: n?.textContent ?? '' };
    }));
    for (const t of tiles) {
      const node = treeNode(report, t.path);
      if (node && node.bytes >= report.totalBytes / 100) expect(t.named, `${t.path} unnamed`).toBe(true);
    }
    // Names are cut to four letters at the least.
    for (const t of tiles.filter((x) => x.named)) expect(t.text.length).toBeGreaterThan(0);
    // The largest file, five folders down, is one click away.
    await tile(page, docker).click();
    await expect.poll(() => details(page).locator('h3').innerText()).toBe('Docker.raw');
    expect(await axeViolations(page)).toEqual([]);
    await page.close();
  });

  test('what a folder shows before opening is what it holds after; its children keep their own kinds', async () => {
    const page = await openPage(context, script({ report }));
    await scanToEnd(page);
    await toMap(page);
    const library = `${HOME}/Library`;
    const before = await tile(page, library).getAttribute('aria-label');
    const libraryNode = treeNode(report, library);
    expect(before).toContain('Mixed');
    await tile(page, library).click();
    await expect.poll(() => crumbs(page)).toEqual(['Home', 'Library']);
    await expect.poll(() => details(page).locator('.numbers').innerText()).toContain(before?.split(', ')[1] ?? '?');
    expect(libraryNode && libraryNode.bytes).toBeGreaterThan(50e9);
    const caches = tile(page, `${HOME}/Library/Caches`);
    expect(await caches.getAttribute('aria-label')).toContain('App caches');
    await caches.focus();
    const words = await details(page).innerText();
    expect(words).not.toContain('Messages attachments');
    await screenshot(page, 'space-library');
    // The list of largest folders says which part of Library its row is.
    await page.locator(`tr[data-path="${library}"] .row-name`).click();
    await expect.poll(() => page.getByTestId('row-part').innerText()).toContain('in Library in all');
    await page.close();
  });

  test('Back returns to the view before, Up to the folder above; the browser history is left alone', async () => {
    const page = await openPage(context, script({ report }));
    await scanToEnd(page);
    await toMap(page);
    const length = await page.evaluate(() => history.length);
    await tile(page, `${HOME}/Library/Containers/com.docker.docker/Data/vms/0/data`).click();
    const opened = ['Home', 'Library', 'Containers', 'Docker/Data/vms/0/data'];
    await expect.poll(() => crumbs(page)).toEqual(opened);
    await page.getByRole('button', { name: '↑ Up' }).click();
    await expect.poll(() => crumbs(page)).toEqual(['Home', 'Library', 'Containers']);
    await page.getByRole('button', { name: '← Back' }).click();
    await expect.poll(() => crumbs(page)).toEqual(opened);
    await page.locator('#treemap-box button.tile').first().focus();
    await page.keyboard.press('Backspace');
    await expect.poll(() => crumbs(page)).toEqual(['Home']);
    expect(await page.evaluate(() => history.length)).toBe(length);
    expect(await page.getByRole('button', { name: '← Back' }).isDisabled()).toBe(true);
    await page.close();
  });
});

describe('the page policy', () => {
  test('a hostile file name is shown as text, and neither it nor a stray script element nor eval runs', async () => {
    const hostile = '<img src=x onerror="window.__PWNED__=1"><script>window.__PWNED__=2</script>.png';
    const withName = { ...report, topFiles: [{ label: hostile, path: `${HOME}/Downloads/${hostile}`, bytes: 9e9, files: 1 }, ...report.topFiles] };
    const page = await openPage(context, script({ report: withName }));
    const refused: string[] = [];
    page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) refused.push(m.text()); });
    await scanToEnd(page);
    await page.getByRole('tab', { name: /Files/ }).click();
    await page.getByText(hostile).first().waitFor();
    const outcome = await page.evaluate(() => {
      const s = document.createElement('script');
      s.textContent = 'window.__PWNED__ = 3';
      document.body.append(s);
      const holder = document.createElement('div');
      holder.innerHTML = '<img src="x" onerror="window.__PWNED__ = 4">';
      document.body.append(holder);
      // Text for the page to evaluate later, in its own context, as eval would.
      (setTimeout as unknown as (code: string, ms: number) => void)('window.__PWNED__ = 5', 0);
      return new Promise<unknown>((done) => setTimeout(() => done((window as unknown as { __PWNED__?: unknown }).__PWNED__), 300));
    });
    expect(outcome).toBeUndefined();
    expect(refused.length).toBeGreaterThan(0);
    // The page itself runs under the policy: it scanned and drew its map.
    expect(await page.locator('button.tile').count()).toBeGreaterThan(5);
    await page.close();
  });
});
