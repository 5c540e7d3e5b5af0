import type { DiskItem } from './types';
import type { Candidate } from './selection';
import { predictApproval } from './approval';
import { explainBucket, type BucketKind } from './buckets';
import { lastComponent, relativeParts } from './paths';

// Two kinds of space a person can win back, never added together: space that
// tools and apps rebuild by themselves, and their own files, which are gone for
// good once the Trash is emptied.

export type SpaceClass = 'rebuilt' | 'review';

export const SPACE_WORDS: Record<SpaceClass, { title: string; tag: string }> = {
  rebuilt: { title: 'Rebuilt automatically', tag: 'Rebuilt automatically' },
  review: { title: 'Your files to review', tag: 'Your file — review' },
};

export { REBUILT_KINDS } from './buckets';

/**
 * Which kind of space an item is: folders by their kind; files that may be moved
 * from a personal folder are the person's to review; other files take the kind
 * of the folder they lie in.
 */
export function spaceClass(home: string, item: Candidate): SpaceClass | null {
  if (item.nature === 'file') {
    const prediction = predictApproval(home, item.path, 'file');
    if (prediction.approvable) return 'review';
  }
  return explainBucket(home, item).rebuilt ? 'rebuilt' : null;
}

export interface SpaceTotals {
  /** Every listed item of the class, and the part of it this application may move. */
  rebuilt: { bytes: number; movable: number; count: number; inProjects: number; inTools: number };
  review: { bytes: number; movable: number; count: number };
}

/** Kinds that live inside a project folder, left to the project's own tools. */
export const PROJECT_KINDS: readonly BucketKind[] = ['dependencies', 'build', 'vcs'];

/**
 * Totals per class over the report's lists. Folders are the buckets, which do not
 * overlap; a file is only counted when its class is "review", since a rebuilt
 * file already lies inside a counted bucket.
 */
export function spaceTotals(home: string, topDirs: readonly DiskItem[], topFiles: readonly DiskItem[]): SpaceTotals {
  const totals: SpaceTotals = {
    rebuilt: { bytes: 0, movable: 0, count: 0, inProjects: 0, inTools: 0 }, review: { bytes: 0, movable: 0, count: 0 },
  };
  const add = (item: Candidate) => {
    const cls = spaceClass(home, item);
    if (!cls || (cls === 'rebuilt' && item.nature === 'file')) return;
    const t = totals[cls];
    t.bytes += item.bytes;
    t.count += 1;
    if (predictApproval(home, item.path, item.nature).approvable) t.movable += item.bytes;
    else if (cls === 'rebuilt') {
      // What this application leaves where it is, said for what it is: a project's folder or a tool's cache.
      if (PROJECT_KINDS.includes(explainBucket(home, item).kind)) totals.rebuilt.inProjects += item.bytes;
      else totals.rebuilt.inTools += item.bytes;
    }
  };
  for (const d of topDirs) add({ ...d, nature: 'folder' });
  for (const f of topFiles) add({ ...f, nature: 'file' });
  return totals;
}

const FILE_TYPES: [string, string[]][] = [
  ['Disk image', ['dmg', 'iso', 'img', 'raw', 'vmdk', 'qcow2', 'vdi', 'sparseimage', 'sparsebundle', 'toast']],
  ['Installer', ['xip', 'pkg', 'mpkg', 'exe', 'msi', 'deb', 'rpm', 'appimage', 'apk', 'ipa']],
  ['Archive', ['zip', 'tar', 'gz', 'tgz', 'bz2', 'xz', 'zst', '7z', 'rar', 'sit', 'sitx']],
  ['Video', ['mov', 'mp4', 'm4v', 'mkv', 'avi', 'wmv', 'webm', 'mts', 'm2ts', 'braw', 'r3d']],
  ['Audio', ['wav', 'aif', 'aiff', 'mp3', 'm4a', 'aac', 'flac', 'ogg', 'caf', 'alac']],
  ['Image', ['jpg', 'jpeg', 'png', 'heic', 'heif', 'tif', 'tiff', 'gif', 'psd', 'dng', 'cr2', 'cr3', 'nef', 'arw', 'webp']],
  ['Document', ['pdf', 'doc', 'docx', 'pages', 'key', 'ppt', 'pptx', 'xls', 'xlsx', 'numbers', 'txt', 'rtf', 'md', 'epub']],
  ['Data', ['parquet', 'csv', 'json', 'sqlite', 'db', 'sql', 'h5', 'npy', 'npz', 'pt', 'bin', 'safetensors', 'gguf', 'ckpt']],
  ['Backup', ['bak', 'backup']],
];
const TYPE_BY_EXTENSION = new Map(FILE_TYPES.flatMap(([type, exts]) => exts.map((e): [string, string] => [e, type])));

/** A file's own type from its name: "Disk image", "Video", "Archive", …; "File" when the name says nothing. */
export function fileType(path: string): string {
  const name = lastComponent(path).toLowerCase();
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return 'File';
  return TYPE_BY_EXTENSION.get(name.slice(dot + 1)) ?? 'File';
}

/**
 * Folders the scan reads only one level deep while a move takes all of them:
 * their size is a lower bound.
 */
export function isPartlyCounted(home: string, path: string): boolean {
  const parts = relativeParts(home, path);
  return parts !== null && parts.length === 1 && (parts[0] === '.npm' || parts[0] === '.pnpm-store');
}

/**
 * Names to show for listed items: a name that several items share gets the folder
 * that tells them apart ("atlas › node_modules"); unique names stay as they are.
 */
export function distinctNames(items: readonly DiskItem[]): Map<string, string> {
  const byLabel = new Map<string, DiskItem[]>();
  for (const item of items) {
    const list = byLabel.get(item.label);
    if (list) list.push(item);
    else byLabel.set(item.label, [item]);
  }
  const names = new Map<string, string>();
  for (const [label, group] of byLabel) {
    if (group.length === 1) {
      names.set(group[0].path, label);
      continue;
    }
    const parents = group.map((item) => item.path.split('/').filter(Boolean).slice(0, -1));
    for (const [i, item] of group.entries()) {
      // The nearest parent folder whose name differs from those of the other items.
      let shown = '';
      for (let up = 1; up <= parents[i].length; up += 1) {
        const name = parents[i][parents[i].length - up];
        const clash = parents.some((p, j) => j !== i && p[p.length - up] === name);
        shown = name;
        if (!clash) break;
      }
      names.set(item.path, shown ? `${shown} › ${label}` : label);
    }
  }
  return names;
}

// Disk images and virtual machine disks are often sparse: the scan reports their
// length, which can be far more than the blocks they take.
const SPARSE_EXTENSIONS = new Set(['dmg', 'iso', 'img', 'raw', 'vmdk', 'qcow2', 'vdi', 'vhd', 'vhdx', 'hdd', 'sparseimage', 'sparsebundle']);

/** "file length; may take less space on disk" for a file whose length may exceed what it takes, else null. */
export function lengthNote(path: string): string | null {
  const name = lastComponent(path).toLowerCase();
  const dot = name.lastIndexOf('.');
  return dot > 0 && SPARSE_EXTENSIONS.has(name.slice(dot + 1)) ? 'file length; may take less space on disk' : null;
}
