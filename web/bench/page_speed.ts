// How quickly the page answers on a large scan: a report of 50 folders and 50
// files (what the application sends for a home of any size, here one with
// 400,000 entries), clicked through tile by tile while a new scan streams
// progress. Prints figures: `npm run bench`.
import { afterAll, beforeAll, test } from 'vitest';
import type { BrowserContext } from 'playwright-core';
import { launchBrowser, openPage, script } from '../tests/browser/harness';
import { HOME } from '../src/standin/recorded';
import type { ScanReport } from '../src/types';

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
