import { describe, expect, test } from 'vitest';
import { layoutTreemap, unlistedBytes } from '../../src/treemap';
import { recordedReport, HOME } from '../../src/standin/recorded';
import type { ScanReport } from '../../src/types';

describe('layoutTreemap', () => {
  const W = 800;
  const H = 400;
  const tiles = layoutTreemap(recordedReport, HOME, W, H);

  test('one tile per non-empty bucket plus one for what the list leaves out, largest first', () => {
    expect(tiles).toHaveLength(recordedReport.topDirs.length + 1);
    expect(tiles.filter((t) => t.rest)).toHaveLength(1);
    const sizes = tiles.map((t) => t.item.bytes);
    expect(sizes).toEqual([...sizes].sort((a, b) => b - a));
  });

  test('tiles stay inside the box and do not overlap', () => {
    for (const t of tiles) {
      expect(t.x >= 0 && t.y >= 0 && t.x + t.width <= W && t.y + t.height <= H, t.item.label).toBe(true);
    }
    for (let i = 0; i < tiles.length; i += 1) {
      for (let j = i + 1; j < tiles.length; j += 1) {
        const a = tiles[i];
        const b = tiles[j];
        const overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        expect(overlap, `${a.item.label} / ${b.item.label}`).toBe(false);
      }
    }
  });

  test('areas follow bytes', () => {
    const area = (label: string) => {
      const t = tiles.find((x) => x.item.label === label);
      return t ? t.width * t.height : 0;
    };
    const ratio = area('Movies') / area('Downloads');
    expect(ratio).toBeGreaterThan((18.2 / 9.8) * 0.85);
    expect(ratio).toBeLessThan((18.2 / 9.8) * 1.15);
  });

  test('the rest tile holds exactly the unlisted bytes; an empty or zero-size report gives no tiles', () => {
    expect(tiles.find((t) => t.rest)?.item.bytes).toBe(unlistedBytes(recordedReport));
    const empty: ScanReport = { ...recordedReport, totalBytes: 0, topDirs: [] };
    expect(layoutTreemap(empty, HOME, W, H)).toEqual([]);
    expect(layoutTreemap(recordedReport, HOME, 0, H)).toEqual([]);
    const zeroBucket: ScanReport = { ...recordedReport, totalBytes: 0, topDirs: [{ label: 'e', path: `${HOME}/e`, bytes: 0, files: 3 }] };
    expect(layoutTreemap(zeroBucket, HOME, W, H)).toEqual([]);
  });
});
