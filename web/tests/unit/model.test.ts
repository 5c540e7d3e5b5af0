import { describe, expect, test } from 'vitest';
import { folderEntries, homeEntries, bucketEntries, type MapEntry } from '../../src/treemap';
import { explainFolder, kindOfItem, partWords, treeNode } from '../../src/model';
import { explainBucket } from '../../src/buckets';
import { generatedReport, random, reportOf, type PlantedFile } from '../../src/standin/generated';
import { isWithin } from '../../src/paths';
import type { ScanReport } from '../../src/types';

// One picture of the space, held over generated homes: whatever a person can open
// shows, once opened, exactly the number its tile, row or details showed; and a
// folder's kind and words are those of what it holds, never of a folder above it.

const HOME = '/Users/ann';
const NAMES = ['Library', 'Caches', 'Containers', 'Developer', 'Xcode', 'DerivedData', 'Application Support', 'Code', 'node_modules',
  '.git', 'dist', 'build', 'target', 'Documents', 'Projects', 'src', 'a', 'b', '.cargo', 'registry', 'Downloads', 'com.docker.docker'];

/** A home of random paths built from names the bucket rules care about. */
function randomHome(seed: number): ScanReport {
  const rnd = random(seed);
  const planted: PlantedFile[] = Array.from({ length: 300 }, (_, i) => {
    const depth = 1 + Math.floor(rnd() * 6);
    const parts = Array.from({ length: depth }, () => NAMES[Math.floor(rnd() * NAMES.length)]);
    return { rel: `${parts.join('/')}/f${i}`, bytes: Math.round(1e9 * rnd() ** 4) + 1 };
  });
  // A path both a file and a folder cannot be; keep the first use of each.
  const seen = new Set<string>();
  const clean = planted.filter((s) => {
    const parts = s.rel.split('/');
    const prefixes = parts.map((_, i) => parts.slice(0, i + 1).join('/'));
    if (prefixes.some((p, i) => seen.has(`f:${p}`) || (i === parts.length - 1 && seen.has(`d:${p}`)))) return false;
    prefixes.slice(0, -1).forEach((p) => seen.add(`d:${p}`));
    seen.add(`f:${s.rel}`);
    return true;
  });
  return reportOf(HOME, clean, rnd() * 1e-3);
}

const homes: [string, ScanReport][] = [
  ...[1, 2, 3].map((seed): [string, ScanReport] => [`generated home ${seed}`, generatedReport(HOME, seed, 0.05 * seed)]),
  ...[11, 12, 13, 14, 15, 16].map((seed): [string, ScanReport] => [`random home ${seed}`, randomHome(seed)]),
];

const sum = (entries: MapEntry[]) => entries.reduce((s, e) => s + e.item.bytes, 0);

describe.each(homes)('%s', (_, report) => {
  test('every folder that opens shows, opened, the number it showed before', () => {
    let opened = 0;
    const visit = (entries: MapEntry[]) => {
      for (const e of entries.filter((x) => x.opens)) {
        const inside = folderEntries(report, HOME, e.item.path);
        expect(sum(inside), e.item.path).toBe(e.item.bytes);
        opened += 1;
        visit(inside);
      }
    };
    expect(sum(homeEntries(report, HOME))).toBe(report.totalBytes);
    visit(homeEntries(report, HOME));
    visit(bucketEntries(report, HOME));
    expect(opened).toBeGreaterThan(0);
  });

  test('a bucket whose own figure is not all its folder holds says which part it is', () => {
    for (const bucket of report.topDirs) {
      const node = treeNode(report, bucket.path);
      const words = partWords(report, HOME, bucket);
      if (node && node.bytes !== bucket.bytes) expect(words, bucket.path).toMatch(/ in all$/);
      else if (node) expect(words, bucket.path).toBeNull();
      // Apps in Library are named as their tiles name them, never by their bundle identifiers.
      if (isWithin(`${HOME}/Library`, bucket.path)) expect(words ?? '', bucket.path).not.toMatch(/\bcom\.[\w-]+\./);
    }
  });

  test('a folder takes the kind of the buckets its bytes are in, "mixed" when they differ, and words of its own', () => {
    const walk = (entries: MapEntry[]) => {
      for (const e of entries.filter((x) => x.nature === 'folder')) {
        const inner = report.topDirs.filter((d) => d.bytes > 0 && d.path !== e.item.path && isWithin(e.item.path, d.path));
        const kinds = new Set(inner.map((d) => explainBucket(HOME, d).kind));
        const kind = kindOfItem(report, HOME, e.item);
        if (kinds.size > 1) expect(kind, e.item.path).toBe('mixed');
        if (kind !== 'mixed') for (const k of kinds) expect(k, e.item.path).toBe(kind);
        const words = explainFolder(report, HOME, e.item);
        expect(words.kind).toBe(kind);
        expect(words.what).not.toMatch(/^Part of/);
        if (e.opens) walk(folderEntries(report, HOME, e.item.path));
      }
    };
    walk(homeEntries(report, HOME));
  });
});

test('a chain of lone folders opens in one step, named by the whole chain', () => {
  const report = generatedReport(HOME, 1, 0.05);
  const containers = folderEntries(report, HOME, `${HOME}/Library/Containers/com.docker.docker`);
  const chain = containers.find((e) => e.name === 'Data/vms/0/data');
  expect(chain?.item.path).toBe(`${HOME}/Library/Containers/com.docker.docker/Data/vms/0/data`);
  expect(folderEntries(report, HOME, chain?.item.path ?? '').map((e) => e.name)).toEqual(['Docker.raw']);
  // A chain from an app's folder says the app as its tile would, not its bundle identifier.
  const fromApp = folderEntries(report, HOME, `${HOME}/Library/Containers`).find((e) => e.item.path === chain?.item.path);
  expect(fromApp?.name).toBe('Docker/Data/vms/0/data');
});
