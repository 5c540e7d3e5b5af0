import type { DiskItem, ScanReport, SizeNode } from '../types';

// A generated home for the browser tests and the bench: a 144 GB home of about
// 195,000 entries whose size tree keeps about 16,500 folders and files. Its
// buckets are worked out from the tree by the application's bucket rules, so its
// two counts of the space (buckets, tree) agree as the application's do.

const GB = 1e9;
const MB = 1e6;

/** A small seeded generator, so that a seed gives the same home every time. */
export function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const LIBRARY_ROWS = [
  ['Developer', 'Xcode', 'DerivedData'], ['Developer', 'Xcode', 'Archives'], ['Developer', 'Xcode', 'iOS DeviceSupport'],
  ['Developer', 'Xcode', 'DeviceSupport'], ['Developer', 'Xcode', 'CompilationCache.noindex'], ['Developer', 'Xcode', 'UserData', 'Previews'],
  ['Developer', 'CoreSimulator'], ['Containers', 'com.docker.docker'], ['Group Containers', 'group.com.docker'],
  ['Application Support', 'MobileSync', 'Backup'], ['Application Support', 'Steam', 'steamapps'], ['Application Support', 'com.openai.codex'],
  ['Application Support', 'Codex'], ['Application Support', 'Claude'], ['Application Support', 'Cursor'], ['Application Support', 'Code'],
].map((r) => ['Library', ...r]);
const HOME_ROWS = [
  ['.cache', 'go-build'], ['.bun', 'install', 'cache'], ['.gradle', 'caches'], ['.m2', 'repository'], ['.cargo', 'registry'],
  ['.cargo', 'git'], ['.rustup', 'toolchains'], ['.android', 'avd'],
];
const NAMES = ['.git', '.venv', 'venv', 'target', '.next', '.turbo', '.parcel-cache', '.pytest_cache', '.ruff_cache', '.mypy_cache', 'build', 'dist'];
const prefixOf = (row: string[], c: string[]) => c.length >= row.length && row.every((n, i) => c[i] === n);

/** The bucket of a path below the home, given as its components, by the application's rules. */
export function bucketParts(c: string[]): string[] {
  if (c.length === 0) return c;
  const nm = c.indexOf('node_modules');
  if (nm >= 0) return c.slice(0, nm + 1);
  if (c[0] === 'Library') {
    if (c.length >= 2 && c[1] === 'Caches') return c.slice(0, 3);
    return LIBRARY_ROWS.find((r) => prefixOf(r, c)) ?? ['Library'];
  }
  const row = c.length >= 2 ? HOME_ROWS.find((r) => prefixOf(r, c)) : undefined;
  if (row) return row;
  for (const name of NAMES) {
    const at = c.indexOf(name);
    if (at >= 0) return c.slice(0, at + 1);
  }
  return c.slice(0, 1);
}

export interface PlantedFile {
  /** Path below the home. */
  rel: string;
  bytes: number;
  kind?: 'file' | 'measured';
}

/** Fills a folder with `count` files of random sizes adding up to about `bytes`. */
function files(rnd: () => number, rel: string, count: number, bytes: number, ext: string): PlantedFile[] {
  const weights = Array.from({ length: count }, () => rnd() ** 3 + 0.01);
  const sum = weights.reduce((s, w) => s + w, 0);
  return weights.map((w, i) => ({ rel: `${rel}/file-${i}.${ext}`, bytes: Math.max(1, Math.round((bytes * w) / sum)) }));
}

function layout(rnd: () => number, scale: number): PlantedFile[] {
  const n = (k: number) => Math.max(1, Math.round(k * scale));
  const out: PlantedFile[] = [];
  out.push({ rel: 'Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw', bytes: 60 * GB });
  for (let i = 0; i < n(40); i += 1) out.push(...files(rnd, `Library/Containers/com.apple.app${i}/Data/Library`, n(12), 100 * MB * rnd(), 'db'));
  for (let i = 0; i < n(12); i += 1) out.push({ rel: `Library/Developer/Xcode/DerivedData/Project${i}-abc`, bytes: 140 * MB * rnd(), kind: 'measured' });
  out.push({ rel: 'Library/Developer/CoreSimulator', bytes: 1.05 * GB, kind: 'measured' });
  for (let i = 0; i < n(30); i += 1) out.push({ rel: `Library/Caches/com.vendor.app${i}`, bytes: 150 * MB * rnd(), kind: 'measured' });
  for (let i = 0; i < n(20); i += 1) out.push(...files(rnd, `Library/Application Support/Tool${i}`, n(30), 75 * MB * rnd(), 'dat'));
  out.push(...files(rnd, 'Library/Logs/DiagnosticReports', n(200), 200 * MB, 'ips'));
  out.push(...files(rnd, 'Library/Messages/Attachments/ab', n(300), 300 * MB, 'heic'));
  for (const [folder, count, bytes, ext, each] of [['Movies', 6, 30, 'mov', 10], ['Pictures', 60, 15, 'jpg', 1100], ['Music', 30, 5, 'm4a', 700],
    ['Documents', 80, 8, 'pdf', 1000]] as const) {
    for (let i = 0; i < n(count); i += 1) out.push(...files(rnd, `${folder}/Album ${i}`, n(each), (bytes * GB) / n(count), ext));
  }
  out.push(...files(rnd, 'Downloads', n(400), 12 * GB, 'zip'));
  out.push(...files(rnd, 'Desktop', n(80), 2 * GB, 'png'));
  for (let p = 0; p < n(8); p += 1) {
    const root = `Projects/app-${p}`;
    out.push({ rel: `${root}/node_modules`, bytes: 40 * MB * (1 + rnd()), kind: 'measured' });
    out.push({ rel: `${root}/.git`, bytes: 5 * MB * (1 + rnd()), kind: 'measured' });
    out.push(...files(rnd, `${root}/dist`, n(20), 2 * MB, 'js'));
    for (let d = 0; d < n(40); d += 1) out.push(...files(rnd, `${root}/src/module${d}`, n(30), 0.008 * MB, 'ts'));
  }
  out.push({ rel: '.cargo/registry', bytes: 1.7 * GB, kind: 'measured' });
  out.push({ rel: '.cache/go-build', bytes: 0.7 * GB, kind: 'measured' });
  out.push(...files(rnd, '.npm/_cacache', n(15200), 0.9 * GB, 'tgz'));
  out.push(...files(rnd, '.Trash', n(6), 0.9 * GB, 'zip'));
  return out;
}

const emptyNode = (name: string, path: string, kind: SizeNode['kind']): SizeNode =>
  ({ name, path, bytes: 0, files: 0, kind, children: [], otherBytes: 0, otherCount: 0 });

/**
 * A generated scan report with its size tree. `scale` multiplies the counts
 * (1 gives the 195,000-entry home); `keep` is the share of the home below which
 * a folder's children are added into its rest instead of kept.
 */
export function generatedReport(home: string, seed = 1, scale = 1, keep = 3.6e-6): ScanReport {
  return reportOf(home, layout(random(seed), scale), keep);
}

/** The report of a home holding these files and measured folders, its tree keeping what is at least `keep` of the home. */
export function reportOf(home: string, planted: readonly PlantedFile[], keep: number): ScanReport {
  const root = emptyNode(home.split('/').pop() as string, home, 'dir');
  const buckets = new Map<string, DiskItem>();
  const fileItems: DiskItem[] = [];
  let entries = 0;
  const byPath = new Map<string, SizeNode>();
  for (const s of planted) {
    const parts = s.rel.split('/');
    let node = root;
    parts.forEach((name, i) => {
      const path = `${node.path}/${name}`;
      let child = byPath.get(path);
      if (!child) {
        child = emptyNode(name, path, i === parts.length - 1 ? (s.kind ?? 'file') : 'dir');
        node.children.push(child);
        byPath.set(path, child);
        entries += 1;
      }
      node = child;
    });
    const bytes = Math.round(s.bytes);
    node.bytes = bytes;
    node.files = s.kind === 'measured' ? 0 : 1;
    const bucketPath = `${home}/${bucketParts(parts).join('/')}`;
    const b = buckets.get(bucketPath) ?? { label: bucketPath.split('/').pop() as string, path: bucketPath, bytes: 0, files: 0 };
    b.bytes += bytes;
    b.files += node.files;
    buckets.set(bucketPath, b);
    if (node.kind === 'file') fileItems.push({ label: node.name, path: node.path, bytes, files: 1 });
  }
  const total = (node: SizeNode): void => {
    if (node.kind !== 'dir') return;
    node.children.forEach(total);
    node.bytes = node.children.reduce((s, c) => s + c.bytes, 0);
    node.files = node.children.reduce((s, c) => s + c.files, 0);
  };
  total(root);
  // Children below the keep line go into their folder's rest, as the application's tree does.
  const floor = root.bytes * keep;
  const prune = (node: SizeNode): void => {
    node.children.sort((a, b) => b.bytes - a.bytes || (a.name < b.name ? -1 : 1));
    const kept = node.children.filter((c) => c.bytes >= floor);
    for (const c of node.children.slice(kept.length)) {
      node.otherBytes += c.bytes;
      node.otherCount += 1;
    }
    node.children = kept;
    kept.forEach(prune);
  };
  prune(root);
  const topDirs = [...buckets.values()].sort((a, b) => b.bytes - a.bytes).slice(0, 50);
  const topFiles = fileItems.sort((a, b) => b.bytes - a.bytes).slice(0, 50);
  const totalFiles = fileItems.length;
  // The walk also met many files too small to matter; they count as entries, not as bytes worth drawing.
  const totalDirs = Math.max(0, entries - totalFiles);
  return {
    scannedAtEpochMs: 1718000000000, durationMs: 61_000, cancelled: false,
    totalBytes: root.bytes, totalFiles, totalDirs,
    roots: [{ label: 'Home folder', path: home, bytes: root.bytes, files: totalFiles, dirs: totalDirs, accessible: true }],
    topFiles, topDirs, skipped: [], errors: [], sizeTree: root,
  };
}

/** Folders and files the tree keeps. */
export function treeSize(node: SizeNode): number {
  return 1 + node.children.reduce((s, c) => s + treeSize(c), 0);
}
