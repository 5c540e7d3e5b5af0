// How quickly the page answers on a large scan: a report of 50 folders and 50
// files (what the application sends for a home of any size, here one with
// 400,000 entries), clicked through tile by tile while a new scan streams
// progress. Prints figures: `npm run bench`.
import { afterAll, beforeAll, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { launchBrowser, openPage, script } from '../tests/browser/harness';
import { HOME } from '../src/standin/recorded';
import type { ScanReport, SizeNode } from '../src/types';
import { generatedReport, treeSize } from '../src/standin/generated';

const kinds = ['Library/Caches/app', 'code/p/node_modules', 'code/p/target', 'Downloads/d', '.cache/t', 'Library/Application Support/a'];
const topDirs = Array.from({ length: 50 }, (_, i) => ({
  label: `item-${i}`, path: `${HOME}/${kinds[i % kinds.length]}${i}`, bytes: Math.round(4e10 / (i + 1)), files: 8000 - i * 100,
}));
const topFiles = Array.from({ length: 50 }, (_, i) => ({
  label: `file-${i}.dmg`, path: `${HOME}/Downloads/file-${i}.dmg`, bytes: Math.round(8e9 / (i + 1)), files: 1,
}));
const total = topDirs.reduce((s, d) => s + d.bytes, 0) * 1.2;
const report: ScanReport = {
  scannedAtEpochMs: Date.now(), durationMs: 61_000, cancelled: false, totalBytes: total, totalFiles: 362_000, totalDirs: 38_000,
  roots: [{ label: 'Home folder', path: HOME, bytes: total, files: 362_000, dirs: 38_000, accessible: true }],
  topDirs, topFiles, skipped: [], errors: [],
};

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

test('the page on a large scan', async () => {
  const page = await openPage(context, script({ report, progressIntervalMs: 20, holdScan: true, holdFromScan: 2 }));
  await page.getByRole('button', { name: 'Scan home folder' }).click();
  const t0 = Date.now();
  await page.getByRole('heading', { name: 'Where the space goes' }).waitFor();
  console.log(`first results drawn: ${Date.now() - t0} ms after the click (12 progress ticks of 20 ms included)`);
  const measure = () => page.evaluate(async () => {
    const tiles = Array.from(document.querySelectorAll<HTMLButtonElement>('button.tile')).slice(0, 30);
    const times: number[] = [];
    for (const t of tiles) {
      const start = performance.now();
      t.dispatchEvent(new FocusEvent('focus'));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return { tiles: tiles.length, median: times[Math.floor(times.length / 2)], worst: times[times.length - 1] };
  });
  const idle = await measure();
  console.log(`details for a tile: median ${idle.median.toFixed(1)} ms, worst ${idle.worst.toFixed(1)} ms over ${idle.tiles} tiles (two frames included)`);
  await page.locator('#scan-button').click();
  await page.getByTestId('previous-banner').waitFor();
  const busy = await measure();
  console.log(`the same during a new scan: median ${busy.median.toFixed(1)} ms, worst ${busy.worst.toFixed(1)} ms`);
  await page.close();
});

// A rescan while a report with many unreadable paths is shown, and the drawing
// of a report with very many: long tasks (> 50 ms) are what a person feels as a
// stuck page.
const errorsOf = (count: number) => Array.from({ length: count }, (_, i) => {
  const path = `${HOME}/Library/Containers/app-${i % 997}/Data/item-${i}`;
  return { path, reason: `IO error for operation on ${path}: ${i % 5 ? 'Permission denied (os error 13)' : 'Operation not permitted (os error 1)'}` };
});
const progress = Array.from({ length: 100 }, (_, i) => ({
  entries: (i + 1) * 2000, bytes: (i + 1) * 4e8, files: (i + 1) * 1800, currentDir: `${HOME}/code/p${i}/src/deep/folder`, elapsedMs: (i + 1) * 100, final: false,
}));

async function watchLongTasks(page: import('playwright-core').Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __LONG__: { start: number; duration: number }[] };
    w.__LONG__ = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) w.__LONG__.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: false });
  });
}

test('a rescan over a report with 5,000 errors: long tasks while progress streams (100 events at 10 a second)', async () => {
  const big = { ...report, errors: errorsOf(5000) };
  const page = await openPage(context, script({ report: big, progress, progressIntervalMs: 100, holdScan: true, holdFromScan: 2 }));
  await page.getByRole('button', { name: 'Scan home folder' }).click();
  await page.getByTestId('scan-status').filter({ hasText: 'Scan complete' }).waitFor({ timeout: 60_000 });
  await watchLongTasks(page);
  const from = await page.evaluate(() => performance.now());
  await page.locator('#scan-button').click();
  await page.getByTestId('current-dir').filter({ hasText: '~/code/p99/' }).waitFor({ timeout: 60_000 });
  const result = await page.evaluate((start) => {
    const long = (window as unknown as { __LONG__: { start: number; duration: number }[] }).__LONG__;
    // The click itself draws the page once, marking the old results as previous; the stream starts after it.
    const during = long.filter((t) => t.start > start + 300);
    return { count: during.length, total: during.reduce((s, t) => s + t.duration, 0), worst: Math.max(0, ...long.map((t) => t.duration)), all: long.length,
      span: performance.now() - start };
  }, from);
  console.log(`5,000 errors, rescan: ${result.count} long tasks during progress (${result.total.toFixed(0)} ms of ${(result.span / 1000).toFixed(1)} s); ` +
    `${result.all} in all with the click, worst ${result.worst.toFixed(0)} ms`);
  await page.close();
});

/** Since the scan answered: when the page was drawn, its longest task; the map's tiles and the heap now. */
function sinceAnswer(page: Page) {
  return page.evaluate(() => {
    const w = window as unknown as { __DRAWN_AT__: number; __STANDIN_ANSWERED_AT__: number; __LONG__: { start: number; duration: number }[] };
    const after = w.__LONG__.filter((t) => t.start + t.duration >= w.__STANDIN_ANSWERED_AT__);
    const memory = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
    return { drawn: w.__DRAWN_AT__ - w.__STANDIN_ANSWERED_AT__, worst: Math.max(0, ...after.map((t) => t.duration)),
      tiles: document.querySelectorAll('button.tile').length, heap: memory ? memory.usedJSHeapSize / 1e6 : NaN };
  });
}

test('drawing a report with 50,000 errors when the scan answers', async () => {
  for (const round of [1, 2, 3]) {
    const big = { ...report, errors: errorsOf(50_000) };
    const page = await openPage(context, script({ report: big, progress: progress.slice(0, 10), progressIntervalMs: 100 }));
    await watchLongTasks(page);
    await page.evaluate(() => {
      const w = window as unknown as { __DRAWN_AT__?: number };
      new MutationObserver(() => {
        if (w.__DRAWN_AT__ === undefined && document.querySelector('[data-testid="scan-status"]')?.textContent?.startsWith('Scan complete')) {
          w.__DRAWN_AT__ = performance.now();
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.getByTestId('scan-status').filter({ hasText: 'Scan complete' }).waitFor({ timeout: 60_000 });
    await page.waitForTimeout(300);
    const r = await sinceAnswer(page);
    console.log(`50,000 errors, round ${round}: results drawn ${r.drawn.toFixed(0)} ms after the answer (the wait for a frame included); ` +
      `longest task since the answer ${r.worst.toFixed(0)} ms; JS heap ${r.heap.toFixed(0)} MB`);
    await page.close();
  }
});

test('showing all 50,000 rows of one problem group', async () => {
  const errors = Array.from({ length: 50_000 }, (_, i) => {
    const path = `${HOME}/Library/Containers/vault ${i}/Data`;
    return { path, reason: `IO error for operation on ${path}: Permission denied (os error 13)` };
  });
  const page = await openPage(context, script({ report: { ...report, errors }, progress: progress.slice(0, 2), progressIntervalMs: 20 }));
  await page.getByRole('button', { name: 'Scan home folder' }).click();
  await page.getByTestId('scan-status').filter({ hasText: 'Scan complete' }).waitFor({ timeout: 60_000 });
  const group = page.getByTestId('errors');
  await group.getByText('Permission denied (os error 13)', { exact: true }).click();
  await group.locator('details[open] li').first().waitFor({ timeout: 60_000 });
  await watchLongTasks(page);
  const start = await page.evaluate(() => performance.now());
  await group.getByRole('button', { name: 'Show all 50,000' }).click();
  await group.locator('li[aria-setsize="50000"]').first().waitFor({ timeout: 120_000 });
  // Down to the last row and back, as someone reading through the list would.
  await page.evaluate(async () => {
    const box = document.querySelector('[data-testid="errors"] .virtual-rows') as HTMLElement;
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    for (const top of [box.scrollHeight / 2, box.scrollHeight, 0]) {
      box.scrollTop = top;
      await frame();
      await frame();
    }
  });
  await group.locator('li[aria-posinset="1"]').waitFor();
  const r = await page.evaluate((from) => {
    const long = (window as unknown as { __LONG__: { start: number; duration: number }[] }).__LONG__;
    return { span: performance.now() - from, count: long.length, worst: Math.max(0, ...long.map((t) => t.duration)) };
  }, start);
  console.log(`50,000 rows shown: drawn and scrolled through ${(r.span / 1000).toFixed(1)} s after the click, ${r.count} long tasks, longest ${r.worst.toFixed(0)} ms`);
  await page.close();
});

test('a generated home of 195,000 entries with its size tree', async () => {
  const home = generatedReport(HOME);
  console.log(`generated home: ${(home.totalBytes / 1e9).toFixed(0)} GB, ${home.totalFiles + home.totalDirs} entries, ${treeSize(home.sizeTree as SizeNode)} nodes in the size tree`);
  for (const round of [1, 2]) {
    const page = await openPage(context, script({ report: home, progress: progress.slice(0, 5), progressIntervalMs: 50 }));
    await watchLongTasks(page);
    await page.evaluate(() => {
      const w = window as unknown as { __DRAWN_AT__?: number };
      new MutationObserver(() => {
        if (w.__DRAWN_AT__ === undefined && document.querySelector('#treemap-box button.tile')) w.__DRAWN_AT__ = performance.now();
      }).observe(document.body, { subtree: true, childList: true });
    });
    await page.getByRole('button', { name: 'Scan home folder' }).click();
    await page.locator('#treemap-box button.tile').first().waitFor({ timeout: 60_000 });
    await page.waitForTimeout(500);
    const r = await sinceAnswer(page);
    console.log(`195,000-entry home, round ${round}: map drawn ${r.drawn.toFixed(0)} ms after the answer with ${r.tiles} tiles; ` +
      `longest task since the answer ${r.worst.toFixed(0)} ms; JS heap ${r.heap.toFixed(0)} MB`);
    await page.close();
  }
});
