import { relativeParts } from './paths';

// A prediction of which items the application will agree to move to the Trash.
// The application re-checks every path on the resolved file (links followed), so
// this only decides what the page offers; it never grants anything.

/** First component below home under which any regular file may be moved. */
export const PERSONAL_FILE_ROOTS: readonly string[] = ['Desktop', 'Downloads', 'Movies'];

/** Marks the component that any name passing isSafeUserCacheName matches. */
export const SAFE_CACHE_NAME = '<safe cache name>';

/** Folders below home that may be moved as a whole, compared component by component. */
export const APPROVED_CACHE_FOLDERS: readonly (readonly string[])[] = [
  ['.npm'],
  ['.pnpm-store'],
  ['.cache', 'go-build'],
  ['.bun', 'install', 'cache'],
  ['Library', 'Caches', SAFE_CACHE_NAME],
  ['Library', 'Developer', 'Xcode', 'DerivedData'],
  ['.gemini', 'antigravity-browser-profile', 'Default', 'GPUCache'],
  ['.gemini', 'antigravity-browser-profile', 'Default', 'Cache', 'Cache_Data'],
];

/**
 * Name endings of folders macOS shows as one item (apps, libraries, documents).
 * The application never moves anything out of one, so the page offers nothing inside.
 */
export const PACKAGE_EXTENSIONS: readonly string[] = [
  '.app', '.photoslibrary', '.photolibrary', '.migratedphotolibrary',
  '.aplibrary', '.imovielibrary', '.theater', '.fcpbundle',
  '.fcpxbundle', '.logicx', '.band', '.musiclibrary',
  '.tvlibrary', '.sparsebundle', '.dvdmedia', '.rtfd',
  '.pages', '.numbers', '.key', '.bundle',
  '.framework', '.plugin', '.xcarchive', '.playground',
];

/** What each package is, and the app that manages what is inside it (null when none does). */
const PACKAGE_WORDS: Record<string, [what: string, app: string | null]> = {
  '.app': ['an app', null],
  '.photoslibrary': ['a Photos library', 'Photos'],
  '.photolibrary': ['a Photos library', 'Photos'],
  '.migratedphotolibrary': ['a Photos library', 'Photos'],
  '.aplibrary': ['an Aperture library', 'Photos'],
  '.imovielibrary': ['an iMovie library', 'iMovie'],
  '.theater': ['an iMovie Theater', 'iMovie'],
  '.fcpbundle': ['a Final Cut Pro library', 'Final Cut Pro'],
  '.fcpxbundle': ['a Final Cut Pro library', 'Final Cut Pro'],
  '.logicx': ['a Logic Pro project', 'Logic Pro'],
  '.band': ['a GarageBand project', 'GarageBand'],
  '.musiclibrary': ['a Music library', 'Music'],
  '.tvlibrary': ['a TV library', 'TV'],
  '.sparsebundle': ['a disk image', 'Disk Utility'],
  '.dvdmedia': ['a DVD folder', null],
  '.rtfd': ['a TextEdit document', 'TextEdit'],
  '.pages': ['a Pages document', 'Pages'],
  '.numbers': ['a Numbers document', 'Numbers'],
  '.key': ['a Keynote document', 'Keynote'],
  '.bundle': ['a bundle', null],
  '.framework': ['a framework', null],
  '.plugin': ['a plug-in', null],
  '.xcarchive': ['an Xcode archive', 'Xcode'],
  '.playground': ['a Swift playground', 'Xcode'],
};

/** The package a path lies inside: the first folder on the way whose name ends like one, ASCII case ignored. */
export function packageOnTheWay(parts: readonly string[]): { name: string; extension: string } | null {
  for (const name of parts.slice(0, -1)) {
    const lower = name.replace(/[A-Z]/g, (c) => c.toLowerCase());
    // A folder named only ".app" is a hidden folder, not a package.
    const extension = PACKAGE_EXTENSIONS.find((e) => lower.length > e.length && lower.endsWith(e));
    if (extension) return { name, extension };
  }
  return null;
}

/** "Inside an iMovie library — manage it in iMovie." */
export function packageWords(extension: string): string {
  const [what, app] = PACKAGE_WORDS[extension] ?? ['a package', null];
  return app ? `Inside ${what} — manage it in ${app}.`
    : `Inside ${what}, which macOS keeps as one item — it is not moved on its own.`;
}

export const REFUSED_CACHE_PREFIXES: readonly string[] = ['com.apple', 'cloudkit', 'familycircled'];
export const REFUSED_CACHE_SUBSTRINGS: readonly string[] = [
  'safari', 'mail', 'message', 'identity', 'calendar', 'addressbook',
  'keychain', 'account', 'icloud', 'callhistory', 'photos',
];

/** Whether a folder of this name directly in Library/Caches counts as a disposable app cache. */
export function isSafeUserCacheName(name: string): boolean {
  if (!name) return false;
  // ASCII letters only, as the application folds case; other characters stay.
  const lower = name.replace(/[A-Z]/g, (c) => c.toLowerCase());
  if (REFUSED_CACHE_PREFIXES.some((p) => lower.startsWith(p))) return false;
  return !REFUSED_CACHE_SUBSTRINGS.some((s) => lower.includes(s));
}

function matchesCacheRow(parts: readonly string[], row: readonly string[]): boolean {
  if (parts.length !== row.length) return false;
  return row.every((name, i) => (name === SAFE_CACHE_NAME ? isSafeUserCacheName(parts[i]) : parts[i] === name));
}

/** Whether the listed item is a regular file (a top file) or a storage bucket (treated as a folder). */
export type ItemNature = 'file' | 'folder';

export type RefusalKind =
  | 'outside' | 'home' | 'personal-folder' | 'unlisted-file' | 'protected-cache' | 'unlisted-folder' | 'inside-package';

export type ApprovalPrediction =
  | { approvable: true; rule: 'personal-file' | 'cache-folder' }
  | { approvable: false; refusal: Exclude<RefusalKind, 'inside-package'> }
  | { approvable: false; refusal: 'inside-package'; package: string; extension: string };

function unlessInPackage(parts: readonly string[], approved: ApprovalPrediction): ApprovalPrediction {
  const found = packageOnTheWay(parts);
  return found ? { approvable: false, refusal: 'inside-package', package: found.name, extension: found.extension } : approved;
}

export function predictApproval(home: string, path: string, nature: ItemNature): ApprovalPrediction {
  const parts = relativeParts(home, path);
  if (parts === null) return { approvable: false, refusal: 'outside' };
  if (parts.length === 0) return { approvable: false, refusal: 'home' };
  if (nature === 'file') {
    if (parts.length >= 2 && PERSONAL_FILE_ROOTS.includes(parts[0])) return unlessInPackage(parts, { approvable: true, rule: 'personal-file' });
    return { approvable: false, refusal: 'unlisted-file' };
  }
  if (APPROVED_CACHE_FOLDERS.some((row) => matchesCacheRow(parts, row))) return unlessInPackage(parts, { approvable: true, rule: 'cache-folder' });
  if (parts.length === 3 && parts[0] === 'Library' && parts[1] === 'Caches') return { approvable: false, refusal: 'protected-cache' };
  if (parts.length === 1 && !parts[0].startsWith('.') && parts[0] !== 'Library') return { approvable: false, refusal: 'personal-folder' };
  return { approvable: false, refusal: 'unlisted-folder' };
}

const REFUSAL_WORDS: Record<Exclude<RefusalKind, 'inside-package'>, string> = {
  outside: 'It is outside your home folder, which this application never touches.',
  home: 'Your home folder itself is never moved.',
  'personal-folder': 'Whole personal folders and items lying directly in your home folder are never moved. Pick single files from Desktop, Downloads or Movies instead.',
  'unlisted-file': 'Only files in Desktop, Downloads and Movies can be moved to the Trash from here.',
  'protected-cache': 'This cache belongs to macOS or to an app that keeps personal data (mail, messages, photos, accounts), so it stays.',
  'unlisted-folder': 'This application moves only personal files and a short list of regenerable cache folders, and this is not one of them.',
};

/** Plain-words reason for the prediction, for the person deciding. */
export function approvalWords(prediction: ApprovalPrediction): string {
  if (prediction.approvable) {
    return prediction.rule === 'personal-file'
      ? 'Can be moved to the Trash: a personal file in Desktop, Downloads or Movies.'
      : 'Can be moved to the Trash: a cache folder that is rebuilt when needed.';
  }
  if (prediction.refusal === 'inside-package') return packageWords(prediction.extension);
  return REFUSAL_WORDS[prediction.refusal];
}
