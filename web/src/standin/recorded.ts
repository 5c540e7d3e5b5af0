import type { ScanEnvironment, ScanProgress, ScanReport, SizeNode } from '../types';

// Replies recorded from a scan of a developer's Mac (names changed), used by the
// stand-in interface in development and by the browser tests.

export const HOME = '/Users/ann';
const GB = 1_000_000_000;
const MB = 1_000_000;

export const recordedEnvironment: ScanEnvironment = {
  appShell: true,
  appVersion: '0.1.0',
  uiUrl: 'https://www.vardlune.example/free-mac-storage-scanner',
  homePath: HOME,
  defaultScope: 'current_user_home_auto_scan',
  browserFolderPickerRequired: false,
  fullDiskAccessAutomatic: false,
  deletionMode: 'explicit_confirm_then_move_to_trash_only',
  protectedLocations: [
    ['Desktop', 'Desktop Folder'],
    ['Documents', 'Documents Folder'],
    ['Downloads', 'Downloads Folder'],
    ['Pictures', 'Photos and Pictures metadata'],
    ['Movies', 'Movies folder'],
    ['Music', 'Music folder'],
    ['Library', 'User Library; Full Disk Access may expose more entries'],
  ].map(([label, macosPermission]) => ({ label, path: `${HOME}/${label}`, includedInDefaultScan: true, macosPermission })),
  excludedSystemRoots: ['/System', '/Library', '/Applications', '/private', '/usr', '/bin', '/sbin'],
};

const dir = (rel: string, bytes: number, files: number) => ({
  label: rel.split('/').pop() as string,
  path: `${HOME}/${rel}`,
  bytes: Math.round(bytes),
  files,
});
const file = (rel: string, bytes: number) => ({ ...dir(rel, bytes, 1) });

const topDirs = [
  dir('Library/Containers/com.docker.docker', 23.4 * GB, 38),
  dir('Movies', 18.2 * GB, 214),
  dir('Library/Developer/Xcode/DerivedData', 12.6 * GB, 0),
  dir('Downloads', 9.8 * GB, 1287),
  dir('Pictures', 7.9 * GB, 3120),
  dir('Documents', 6.1 * GB, 8841),
  dir('Library/Developer/CoreSimulator', 5.4 * GB, 0),
  dir('code/engine/target', 3.3 * GB, 0),
  dir('Music', 3.1 * GB, 612),
  dir('Desktop', 2.4 * GB, 96),
  dir('code/atlas/node_modules', 2.1 * GB, 0),
  dir('Library/Caches/com.spotify.client', 1.9 * GB, 0),
  dir('.cargo/registry', 1.7 * GB, 0),
  dir('Library', 1.4 * GB, 0),
  dir('code/ml/.venv', 1.3 * GB, 0),
  dir('code/atlas/.git', 1.2 * GB, 0),
  dir('.npm', 0.94 * GB, 3),
  dir('.Trash', 0.9 * GB, 4),
  dir('.cache/go-build', 0.7 * GB, 0),
  dir('Library/Application Support/Code', 0.61 * GB, 1840),
  dir('Library/Caches/Google', 0.52 * GB, 0),
  dir('code/site/.next', 0.45 * GB, 0),
  dir('.bun/install/cache', 0.38 * GB, 0),
  dir('code/atlas/dist', 0.21 * GB, 0),
  dir('code', 0.12 * GB, 412),
  dir('code/ml/.mypy_cache', 0.05 * GB, 0),
];

const topFiles = [
  file('Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw', 22.9 * GB),
  file('Movies/Family/2023 Summer.mov', 6.4 * GB),
  file('Downloads/Xcode_15.4.xip', 3.2 * GB),
  file('Downloads/ubuntu-24.04-desktop-arm64.iso', 2.8 * GB),
  file('Movies/Screen Recording 2024-03-02.mov', 1.9 * GB),
  file('Documents/Thesis/dataset.parquet', 1.6 * GB),
  file('Desktop/Project handoff.zip', 1.1 * GB),
  file('Downloads/Photos export.zip', 0.95 * GB),
  file('.Trash/old-backup.zip', 0.88 * GB),
  file('Pictures/Exports/panorama.tif', 0.62 * GB),
  file('Downloads/setup.dmg', 0.48 * GB),
  file('Music/Samples/strings.wav', 0.31 * GB),
  file('Desktop/interview.m4a', 0.21 * GB),
  file('Documents/Taxes 2023.pdf', 12 * MB),
];

const listed = topDirs.reduce((s, d) => s + d.bytes, 0);

export const recordedReport: ScanReport = {
  scannedAtEpochMs: 1718000000000,
  durationMs: 48213,
  cancelled: false,
  totalBytes: listed + 2.6 * GB,
  totalFiles: 171_460,
  totalDirs: 21_907,
  roots: [{ label: 'Home folder', path: HOME, bytes: listed + 2.6 * GB, files: 171_460, dirs: 21_907, accessible: true }],
  topFiles,
  topDirs,
  skipped: [
    ...['Library/Preferences', 'Library/Mail', 'Library/Safari', 'Library/Keychains', 'Library/Caches/com.apple.Safari',
      'Library/Caches/CloudKit', 'Library/Application Support/MobileSync', '.ssh', '.zsh_sessions', '.config']
      .map((rel) => ({ path: `${HOME}/${rel}`, reason: 'skipped by safe scan scope' })),
    { path: `${HOME}/Library/Developer/Xcode/iOS DeviceSupport`, reason: 'could not measure skipped directory' },
  ],
  errors: [
    'Library/Containers/com.docker.docker/Data/log/host',
    'Library/Group Containers/group.com.docker/keys',
    'Library/Messages/Attachments/locked',
  ].map((rel) => ({
    path: `${HOME}/${rel}`,
    reason: `IO error for operation on ${HOME}/${rel}: Permission denied (os error 13)`,
  })).concat([{
    path: `${HOME}/Library/Developer/Xcode/UserData`,
    reason: `IO error for operation on ${HOME}/Library/Developer/Xcode/UserData: Operation not permitted (os error 1)`,
  }]),
};

/** Progress as the application emits it during the recorded scan, final event last. */
export const recordedProgress: ScanProgress[] = [
  'Desktop', 'Documents/Thesis', 'Documents/Photos for print', 'Downloads', 'Library/Caches', 'Library/Containers/com.docker.docker/Data',
  'Library/Developer', 'Movies/Family', 'Music/Samples', 'Pictures/Exports', 'code/atlas/src/components/navigation', 'code/engine/crates/storage',
].map((rel, i, all) => ({
  entries: Math.round(((i + 1) / all.length) * 184_233),
  bytes: Math.round(((i + 1) / all.length) * recordedReport.totalBytes),
  files: Math.round(((i + 1) / all.length) * 171_460),
  currentDir: `${HOME}/${rel}`,
  elapsedMs: Math.round(((i + 1) / all.length) * 48_000),
  final: false,
}));

/** Folders and files below home, for the size tree: [path below home, bytes, files]. */
const documentsInside: [string, number, number][] = [
  ['Documents/Thesis/chapters/figures/render-a.tif', 0.9 * GB, 1],
  ['Documents/Thesis/chapters/figures/render-b.tif', 0.6 * GB, 1],
  ['Documents/Thesis/chapters/figures/plot-03.png', 0.12 * GB, 1],
  ['Documents/Thesis/chapters/draft.docx', 40 * MB, 1],
  ['Documents/Photos for print/2023/album-1.psd', 1.2 * GB, 1],
  ['Documents/Photos for print/2023/album-2.psd', 0.8 * GB, 1],
  ['Movies/iMovie Library.imovielibrary/Trip/Original Media/clip-0001.mov', 2.4 * GB, 1],
  ['Movies/iMovie Library.imovielibrary/Trip/Original Media/clip-0002.mov', 1.1 * GB, 1],
];

/**
 * The size tree the application sends when asked, built from the report above:
 * every listed file, the listed folders it measured whole, a few folders deep in
 * Documents, and what each folder leaves out as its rest.
 */
export function buildSizeTree(report: ScanReport, home: string, inside: [string, number, number][]): SizeNode {
  const root: SizeNode = { name: home.split('/').pop() as string, path: home, bytes: 0, files: 0, kind: 'dir', children: [], otherBytes: 0, otherCount: 0 };
  const nodeAt = (rel: string, kind: SizeNode['kind'] = 'dir'): SizeNode => {
    let node = root;
    const parts = rel.split('/');
    parts.forEach((name, i) => {
      let child = node.children.find((c) => c.name === name);
      if (!child) {
        child = { name, path: `${node.path}/${name}`, bytes: 0, files: 0, kind: i === parts.length - 1 ? kind : 'dir', children: [], otherBytes: 0, otherCount: 0 };
        node.children.push(child);
      }
      node = child;
    });
    return node;
  };
  const below = (path: string) => path.slice(home.length + 1);
  const leaves: [string, number, number][] = [...report.topFiles.map((f): [string, number, number] => [below(f.path), f.bytes, 1]), ...inside];
  for (const [rel, bytes, files] of leaves) Object.assign(nodeAt(rel, 'file'), { bytes: Math.round(bytes), files });
  const within = (dir: string, path: string) => path === dir || path.startsWith(`${dir}/`);
  for (const bucket of report.topDirs) {
    const rel = below(bucket.path);
    const deeper = report.topDirs.filter((d) => d !== bucket && within(rel, below(d.path)));
    const mine = leaves.filter(([p]) => within(rel, p) && !deeper.some((d) => within(below(d.path), p)));
    const rest = bucket.bytes - mine.reduce((s, [, b]) => s + Math.round(b), 0);
    if (bucket.files === 0 && mine.length === 0 && deeper.length === 0) {
      Object.assign(nodeAt(rel, 'measured'), { bytes: bucket.bytes });
    } else if (rest > 0) {
      const node = nodeAt(rel);
      node.otherBytes += rest;
      node.otherCount += Math.max(1, bucket.files - mine.length);
    }
  }
  root.otherBytes = Math.max(0, report.totalBytes - report.topDirs.reduce((s, d) => s + d.bytes, 0));
  root.otherCount = root.otherBytes > 0 ? 5000 : 0;
  const total = (node: SizeNode): void => {
    node.children.forEach(total);
    if (node.kind === 'dir') {
      node.children.sort((a, b) => b.bytes - a.bytes || (a.path < b.path ? -1 : 1));
      node.bytes = node.children.reduce((s, c) => s + c.bytes, 0) + node.otherBytes;
      node.files = node.children.reduce((s, c) => s + c.files, 0) + node.otherCount;
    }
  };
  total(root);
  return root;
}

/** The recorded report as the application sends it when the page asks for the size tree. */
export const recordedReportWithTree: ScanReport = (() => {
  const topDirs = recordedReport.topDirs.map((d) => {
    const extra = documentsInside.filter(([rel]) => `${HOME}/${rel}`.startsWith(`${d.path}/`)).reduce((s, [, b]) => s + Math.round(b), 0);
    return d.label === 'Movies' ? { ...d, bytes: d.bytes + extra } : d;
  });
  const report = { ...recordedReport, topDirs, totalBytes: recordedReport.totalBytes + (topDirs[1].bytes - recordedReport.topDirs[1].bytes) };
  report.roots = [{ ...recordedReport.roots[0], bytes: report.totalBytes }];
  return { ...report, sizeTree: buildSizeTree(report, HOME, documentsInside) };
})();
