import type { DiskItem } from './types';
import { PERSONAL_FILE_ROOTS, packageOnTheWay, packageWords } from './approval';
import { lastComponent, relativeParts } from './paths';

// Plain-words descriptions of storage buckets. The rows follow the application's
// bucket rules closely, so every bucket path it can report finds a fitting row.

export type BucketKind =
  | 'personal' | 'media' | 'appCache' | 'devCache' | 'dependencies' | 'build' | 'vcs' | 'appData' | 'mixed' | 'rest';

export interface KindInfo {
  title: string;
  /** One short phrase for legends. */
  hint: string;
}

/** Legend order: what a person owns first, then what tools can rebuild. */
export const KINDS: Record<BucketKind, KindInfo> = {
  personal: { title: 'Personal folders', hint: 'your own files' },
  media: { title: 'Media libraries', hint: 'photos, music, films' },
  appCache: { title: 'App caches', hint: 'rebuilt by apps' },
  devCache: { title: 'Developer caches', hint: 'rebuilt by tools' },
  dependencies: { title: 'Dependency folders', hint: 'reinstalled by package managers' },
  build: { title: 'Build output', hint: 'rebuilt by the next build' },
  vcs: { title: 'Version-control data', hint: 'project history' },
  appData: { title: 'App & tool data', hint: 'settings and data of apps' },
  mixed: { title: 'Mixed', hint: 'a folder holding several kinds' },
  rest: { title: 'Everything else', hint: 'not listed one by one' },
};

export const KIND_ORDER = Object.keys(KINDS) as BucketKind[];

export interface Explanation {
  kind: BucketKind;
  /** What the item is, in a sentence. */
  what: string;
  /** What happens once it is gone. */
  ifGone: string;
  /** Whether the tool or app that made it fills it again by itself; decided per rule, a kind only gives the default. */
  rebuilt: boolean;
}

/** Kinds whose folders the tools and apps that made them usually fill again. */
export const REBUILT_KINDS: readonly BucketKind[] = ['appCache', 'devCache', 'dependencies', 'build'];

type Found = Omit<Explanation, 'rebuilt'> & { rebuilt?: boolean };
type Rule = { match: (parts: string[]) => boolean; explain: (parts: string[]) => Found };

export const GONE_FOR_GOOD = 'Once the Trash is emptied it is gone for good, unless you have a backup.';
// The scan reads only the files directly inside these folders, while a move takes the whole folder.
const ONLY_TOP_LEVEL = 'The scan counts only the files lying directly in it, so the whole folder is likely larger.';

const prefix = (...names: string[]) => (parts: string[]) =>
  parts.length >= names.length && names.every((n, i) => parts[i] === n);
const exactly = (...names: string[]) => (parts: string[]) => parts.length === names.length && prefix(...names)(parts);
const lastIs = (...names: string[]) => (parts: string[]) => parts.length > 0 && names.includes(parts[parts.length - 1]);
const said = (kind: BucketKind, what: string, ifGone: string, rebuilt?: boolean) => (): Found => ({ kind, what, ifGone, rebuilt });
const rule = (match: Rule['match'], kind: BucketKind, what: string, ifGone: string, rebuilt?: boolean): Rule => ({
  match,
  explain: said(kind, what, ifGone, rebuilt),
});

// Parts of a bundle identifier that name no app ("com.spotify.client" is Spotify's).
const GENERIC_ID_PARTS = new Set(['com', 'org', 'net', 'io', 'app', 'dev', 'co', 'client', 'desktop', 'mac', 'macos', 'osx',
  'helper', 'agent', 'main', 'application', 'beta', 'stable', 'shipit', 'savedstate']);

/** The app's name alone for a folder named by a bundle identifier ("Spotify"); other names stay as they are. */
export function appShortName(folder: string): string {
  const named = appName(folder);
  return named === folder ? folder : named.slice(0, named.length - folder.length - 3);
}

/**
 * A folder named by a bundle identifier, said as a person knows the app:
 * "Spotify (com.spotify.client)". Other names stay as they are.
 */
export function appName(folder: string): string {
  const parts = folder.split('.');
  if (parts.length < 3 || !/^[a-z]{2,}$/.test(parts[0])) return folder;
  const candidates = [...parts.slice(1)].reverse().filter((part) => part && !GENERIC_ID_PARTS.has(part.toLowerCase()));
  // A short last part is a product code ("us.zoom.xos"); the name before it says more.
  const named = candidates.find((part) => part.length > 3) ?? candidates[0];
  if (!named) return folder;
  const words = named.replace(/[-_]+/g, ' ');
  return `${words.charAt(0).toUpperCase()}${words.slice(1)} (${folder})`;
}

const TOOL_CACHES: Record<string, string> = {
  '.turbo': 'Turborepo', '.parcel-cache': 'Parcel', '.pytest_cache': 'pytest', '.ruff_cache': 'Ruff', '.mypy_cache': 'mypy',
};

/** Stands in a bucket row for any one name: every entry of the row's parent is a bucket of its own. */
export const ANY_NAME = '<any name>';

/** One folder the application's home-layout table makes a bucket, with what the page says about it. */
export interface TableBucket {
  parts: readonly string[];
  explain: (parts: string[]) => Found;
}

const appCache = (p: string[]): Found => ({ kind: 'appCache',
  what: `Cached data of ${appName(p[2])}, kept so the app works faster.`,
  ifGone: 'The app rebuilds it while it runs; the first start afterwards may be slower.' });
const appSupport = (p: string[]): Found => ({ kind: 'appData',
  what: `Settings, extensions and history of ${appName(p[2])}.`,
  ifGone: 'The app starts over without its settings, extensions and history.' });
const deviceSymbols = said('devCache', 'Debug symbols Xcode copied from connected devices.',
  'Xcode copies them again the next time a device is connected for debugging.');
const dockerDisk = said('appData', "Docker Desktop's virtual disk: images, containers and volumes.",
  'Images can be pulled again, but data kept in containers and volumes is lost.');
const cargoCache = said('devCache', "Cargo's downloaded crates and their sources.", "Cargo's next build downloads them again.");
const browserCache = said('appCache', "A built-in browser's page and graphics cache.", 'The browser fills it again as pages load.');

/**
 * The bucket folders of the application's home-layout table, in its order (the page's parity test holds
 * the two together), so every bucket it can report finds words of its own.
 */
export const TABLE_BUCKETS: readonly TableBucket[] = [
  { parts: ['Library', 'Caches', ANY_NAME], explain: appCache },
  { parts: ['Library', 'Developer', 'CoreSimulator'], explain: said('appData',
    'Simulator devices with the apps and data installed in them.',
    'The simulators and their data are lost; Xcode can create fresh ones.') },
  { parts: ['Library', 'Developer', 'Xcode', 'DerivedData'], explain: said('devCache',
    "Xcode's intermediate build products and indexes.", "Xcode rebuilds it on the next build, which takes longer once.") },
  { parts: ['Library', 'Developer', 'Xcode', 'Archives'], explain: said('build',
    'Archived app builds made for distribution, with their debug symbols.',
    `${GONE_FOR_GOOD} Crash reports of those builds can no longer be symbolicated.`, false) },
  { parts: ['Library', 'Developer', 'Xcode', 'iOS DeviceSupport'], explain: deviceSymbols },
  { parts: ['Library', 'Developer', 'Xcode', 'DeviceSupport'], explain: deviceSymbols },
  { parts: ['Library', 'Developer', 'Xcode', 'CompilationCache.noindex'], explain: said('devCache',
    "Xcode's compilation cache.", "Xcode's next builds fill it again.") },
  { parts: ['Library', 'Developer', 'Xcode', 'UserData', 'Previews'], explain: said('devCache',
    'Data of Xcode previews.', 'Rebuilt when previews run again.') },
  { parts: ['Library', 'Containers', 'com.docker.docker'], explain: dockerDisk },
  { parts: ['Library', 'Group Containers', 'group.com.docker'], explain: dockerDisk },
  { parts: ['Library', 'Application Support', 'Code'], explain: appSupport },
  { parts: ['Library', 'Application Support', 'Codex'], explain: appSupport },
  { parts: ['Library', 'Application Support', 'Claude'], explain: appSupport },
  { parts: ['Library', 'Application Support', 'Cursor'], explain: appSupport },
  { parts: ['Library', 'Application Support', 'com.openai.codex'], explain: appSupport },
  { parts: ['Library', 'Application Support', 'MobileSync', 'Backup'], explain: said('personal',
    'Backups of iPhone and iPad.', `${GONE_FOR_GOOD} A device can no longer be restored from them.`) },
  { parts: ['Library', 'Application Support', 'Steam', 'steamapps'], explain: said('appData',
    'Games installed through Steam.', 'Steam downloads a game again when you reinstall it.') },
  { parts: ['.m2', 'repository'], explain: said('devCache',
    "Maven's local repository of downloaded libraries.", "Maven's next build downloads them again.") },
  { parts: ['.cargo', 'registry'], explain: cargoCache },
  { parts: ['.cargo', 'git'], explain: cargoCache },
  { parts: ['.gradle', 'caches'], explain: said('devCache',
    "Gradle's cache of dependencies and build outputs.", "Gradle's next build downloads and rebuilds what it needs.") },
  { parts: ['.rustup', 'toolchains'], explain: said('devCache',
    'Installed Rust toolchains.', 'rustup installs a toolchain again when a project asks for it.') },
  { parts: ['.android', 'avd'], explain: said('appData',
    'Android emulator devices and their data.', 'The emulators and everything installed in them are lost.') },
  { parts: ['.bun', 'install', 'cache'], explain: said('devCache',
    "Bun's cache of downloaded packages.", 'Bun downloads packages again when a project needs them.') },
  { parts: ['.cache', 'go-build'], explain: said('devCache',
    "Go's build cache.", 'The next go build fills it again; the first builds are slower.') },
  { parts: ['.gemini', 'antigravity-browser-profile', 'Default', 'GPUCache'], explain: browserCache },
  { parts: ['.gemini', 'antigravity-browser-profile', 'Default', 'Cache', 'Cache_Data'], explain: browserCache },
];

const isTableBucket = (row: TableBucket) => (parts: string[]) =>
  parts.length === row.parts.length && row.parts.every((name, i) => name === ANY_NAME || parts[i] === name);

const RULES: Rule[] = [
  rule((p) => p.includes('node_modules'), 'dependencies',
    'The JavaScript packages a project installed.',
    "The package manager's next install in that project (npm, pnpm or yarn install) puts them back."),
  ...TABLE_BUCKETS.map((row) => ({ match: isTableBucket(row), explain: row.explain })),
  { match: (p) => p.length === 3 && p[0] === 'Library' && p[1] === 'Application Support', explain: appSupport },
  rule(prefix('Library'), 'appData',
    'Other parts of your Library the scan reads: logs, Messages attachments and similar.',
    'Depends on the item: logs are rewritten, but Messages attachments are gone for good.'),
  rule(exactly('.npm'), 'devCache', `npm's cache of downloaded packages and its logs. ${ONLY_TOP_LEVEL}`,
    'npm downloads packages again on the next install.'),
  rule(exactly('.pnpm-store'), 'devCache', `pnpm's shared store of packages. ${ONLY_TOP_LEVEL}`,
    'pnpm downloads packages again; projects linked to the store need a fresh install.'),
  rule(lastIs('.git'), 'vcs', "A project's Git repository: its whole history, branches and stashes.",
    `The project's history and any work not pushed elsewhere are lost. ${GONE_FOR_GOOD}`),
  rule(lastIs('.venv', 'venv'), 'dependencies', "A Python project's virtual environment.",
    "Creating the environment again and installing the project's requirements puts it back."),
  rule(lastIs('target'), 'build', "A project's build output (Rust or Maven).", "The project's next build creates it again."),
  rule(lastIs('build', 'dist'), 'build', "A project's build output.", "The project's next build creates it again."),
  rule(lastIs('.next'), 'build', 'Next.js build output and cache.', 'The next Next.js build or dev run creates it again.'),
  {
    match: (p) => p.length > 0 && p[p.length - 1] in TOOL_CACHES,
    explain: (p) => ({ kind: 'devCache', what: `${TOOL_CACHES[p[p.length - 1]]}'s cache for one project.`, ifGone: "The tool's next run fills it again." }),
  },
  rule(exactly('.Trash'), 'personal', 'Items already in your Trash.', 'Emptying the Trash frees this space for good.'),
  {
    match: (p) => p.length > 0 && p[0].startsWith('.'),
    explain: (p) => ({ kind: 'appData', what: `Settings and data of the tool that keeps ${p[0]}.`,
      ifGone: 'Depends on the tool: it may lose settings, sign-ins or downloaded data.' }),
  },
  {
    match: (p) => p.length === 1 && ['Pictures', 'Music', 'Movies'].includes(p[0]),
    explain: (p) => ({ kind: 'media', what: `Your ${p[0]} folder, with any photo, music or video library in it.`, ifGone: GONE_FOR_GOOD }),
  },
  {
    match: (p) => p.length === 1,
    explain: (p) => ({ kind: 'personal',
      what: PERSONAL_FILE_ROOTS.includes(p[0]) || ['Documents', 'Public', 'Applications'].includes(p[0])
        ? `Your ${p[0]} folder.` : `${p[0]}, directly in your home folder.`,
      ifGone: GONE_FOR_GOOD }),
  },
];

const FALLBACK: Explanation = { kind: 'personal', what: 'Files in your home folder.', ifGone: GONE_FOR_GOOD, rebuilt: false };

function settled(found: Found): Explanation {
  return { ...found, rebuilt: found.rebuilt ?? REBUILT_KINDS.includes(found.kind) };
}

/** Explains one storage bucket of the report's topDirs. */
export function explainBucket(home: string, bucket: DiskItem): Explanation {
  const parts = relativeParts(home, bucket.path);
  if (parts === null) return { kind: 'appData', what: 'A location outside your home folder.', ifGone: 'This application never touches it.', rebuilt: false };
  const found = RULES.find((r) => r.match(parts));
  return found ? settled(found.explain(parts)) : FALLBACK;
}

/** Explains one regular file of the report's topFiles. */
export function explainFile(home: string, file: DiskItem): Explanation {
  const parts = relativeParts(home, file.path) ?? [];
  const where = parts.length > 1 ? parts[0] : 'your home folder';
  const inPackage = packageOnTheWay(parts);
  if (inPackage) {
    const owner = parts.length > 1 ? explainBucket(home, file).kind : 'personal';
    return { kind: owner, what: `A file inside ${inPackage.name}, which macOS shows as one item.`,
      ifGone: `${packageWords(inPackage.extension)} Taking one file out could damage the rest.`, rebuilt: false };
  }
  if (parts.length > 1 && PERSONAL_FILE_ROOTS.includes(parts[0])) {
    return { kind: 'personal', what: `A file in your ${where} folder.`,
      ifGone: `It waits in the Trash until you empty it, and you can put it back until then. ${GONE_FOR_GOOD}`, rebuilt: false };
  }
  if (parts[0] === '.Trash') {
    return { kind: 'personal', what: 'A file already in your Trash.', ifGone: 'Emptying the Trash frees this space for good.', rebuilt: false };
  }
  const owner = parts.length > 1 ? explainBucket(home, file) : null;
  return { kind: owner?.kind ?? 'personal', what: `A file named ${lastComponent(file.path)} in ${where}.`,
    ifGone: 'This application does not move files here. The app that made it may still need it.', rebuilt: owner?.rebuilt ?? false };
}
