import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';
import {
  CONFIRMATION_TOKEN, DEFAULT_MAX_DEPTH, DEFAULT_MAX_ENTRIES, INTERFACE_GLOBAL, MAX_TRASH_ITEMS, PATH_UNAVAILABLE_PREFIX, PROGRESS_EVENT,
  READY_EVENT,
} from '../../src/config';
import {
  APPROVED_CACHE_FOLDERS, PACKAGE_EXTENSIONS, PERSONAL_FILE_ROOTS, REFUSED_CACHE_PREFIXES, REFUSED_CACHE_SUBSTRINGS, SAFE_CACHE_NAME,
} from '../../src/approval';
import { ANY_NAME, TABLE_BUCKETS, explainBucket } from '../../src/buckets';
import { CANCELLED_REASON, ENTRY_LIMIT_PREFIX, ENTRY_LIMIT_SUFFIX } from '../../src/problems';

// The page keeps copies of facts the application compiles in. Each copy is read
// here against the application's source, so a change on one side fails until the
// other follows. The sources, relative to the repository root:
const SOURCES = {
  token: 'src/config/confirmation_token.h',
  cacheRules: 'src/rules/cache_rules.h',
  homeLayout: 'src/rules/home_layout.h',
  storageBuckets: 'src/rules/storage_buckets.h',
  stopReasons: 'src/scan/stop_reasons.h',
  trashLimit: 'src/cleanup/move_to_trash.h',
  trashValidation: 'src/cleanup/trash_validation.cc',
  scanDefaults: 'src/scan/scan_options.h',
  progressEvents: 'src/commands/app_state.h',
  pageScripts: 'src/config/page_scripts.cc',
} as const;

const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));

function source(name: keyof typeof SOURCES): string {
  const path = repoRoot + SOURCES[name];
  expect(existsSync(path), path).toBe(true);
  return readFileSync(path, 'utf8');
}

/** The value of `inline constexpr <type> NAME = <value>;`, as written. */
function constant(text: string, name: string): string {
  const match = new RegExp(`constexpr[^=;]*\\b${name}\\s*=\\s*([^;]+);`).exec(text);
  expect(match, `${name} not found`).not.toBeNull();
  return (match as RegExpExecArray)[1].trim();
}

/** Every string literal in a C++ initialiser, in order. */
function strings(initialiser: string): string[] {
  return [...initialiser.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
}

/** The braced initialiser of an array constant `NAME[] = { ... };` or `NAME = { ... };`. */
function arrayBody(text: string, name: string): string {
  const match = new RegExp(`\\b${name}(?:\\[\\])?\\s*=\\s*\\{([\\s\\S]*?)\\};`).exec(text);
  expect(match, `${name} not found`).not.toBeNull();
  return (match as RegExpExecArray)[1];
}

const integer = (text: string) => Number(text.replace(/[uUlL']/g, ''));

/** The rows of the home-layout table: `{{"a", kAnyName}, DirectoryAction::Measure, kBucket | kApprovedCache}`. */
function homeLayoutRows(): { names: string[]; facts: string[] }[] {
  const body = arrayBody(source('homeLayout'), 'kHomeLayout');
  const rows = [...body.matchAll(/\{\{([^}]*)\},\s*DirectoryAction::\w+(?:,\s*([^}]*))?\}/g)].map((m) => ({
    names: m[1].split(',').map((name) => name.trim()).map((name) => (name === 'kAnyName' ? name : strings(name)[0])),
    facts: (m[2] ?? '').split('|').map((fact) => fact.trim()).filter(Boolean),
  }));
  expect(rows.length).toBeGreaterThan(0);
  return rows;
}

/** Rows in an order of their own, for tables whose order decides nothing. */
const sorted = (rows: string[][]) => [...rows].sort((a, b) => (a.join('/') < b.join('/') ? -1 : 1));

describe('the page agrees with the application on', () => {
  test('the confirmation token', () => {
    expect(strings(constant(source('token'), 'kConfirmationToken'))).toEqual([CONFIRMATION_TOKEN]);
  });

  test('which files and cache folders may be moved', () => {
    const text = source('cacheRules');
    expect(strings(arrayBody(text, 'kPersonalFileRoots'))).toEqual([...PERSONAL_FILE_ROOTS]);
    expect(strings(arrayBody(text, 'kRefusedCacheNamePrefixes'))).toEqual([...REFUSED_CACHE_PREFIXES]);
    expect(strings(arrayBody(text, 'kRefusedCacheNameSubstrings'))).toEqual([...REFUSED_CACHE_SUBSTRINGS]);
    // The approved folders are the kApprovedCache rows of the home layout; there "any safe app cache name" is
    // kAnyName on a row that also says kSafeCacheNames.
    const rows = homeLayoutRows().filter((row) => row.facts.includes('kApprovedCache')).map((row) =>
      row.names.map((name) => (name === 'kAnyName' && row.facts.includes('kSafeCacheNames') ? SAFE_CACHE_NAME : name)));
    expect(rows.length).toBeGreaterThan(0);
    expect(sorted(rows)).toEqual(sorted(APPROVED_CACHE_FOLDERS.map((row) => [...row])));
  });

  test('which folders are storage buckets of their own, so each has words of its own', () => {
    const rows = homeLayoutRows().filter((row) => row.facts.includes('kBucket')).map((row) =>
      row.names.map((name) => (name === 'kAnyName' ? ANY_NAME : name)));
    expect(rows.length).toBeGreaterThan(0);
    expect(rows).toEqual(TABLE_BUCKETS.map((row) => [...row.parts]));
  });

  test('the project folders, each with words of its own wherever it sits', () => {
    const text = source('storageBuckets');
    const names = [...strings(arrayBody(text, 'kProjectFolderNames')), ...strings(constant(text, 'kNodeModules'))];
    expect(names.length).toBeGreaterThan(1);
    for (const name of names) {
      const bucket = { label: name, path: `/Users/ann/code/app/${name}`, bytes: 1, files: 1 };
      expect(['vcs', 'dependencies', 'build', 'devCache'], name).toContain(explainBucket('/Users/ann', bucket).kind);
    }
  });

  test('the names of folders macOS keeps as one item, whose contents are never moved', () => {
    expect(strings(arrayBody(source('cacheRules'), 'kPackageExtensions'))).toEqual([...PACKAGE_EXTENSIONS]);
  });

  test('how a refusal starts when the path is not there', () => {
    expect(strings(constant(source('trashValidation'), 'kPathUnavailable'))).toEqual([PATH_UNAVAILABLE_PREFIX]);
  });

  test('the reasons a scan gives for stopping early', () => {
    const text = source('stopReasons');
    expect(strings(constant(text, 'kCancelledReason'))).toEqual([CANCELLED_REASON]);
    expect(strings(constant(text, 'kEntryLimitReasonPrefix'))).toEqual([ENTRY_LIMIT_PREFIX]);
    expect(strings(constant(text, 'kEntryLimitReasonSuffix'))).toEqual([ENTRY_LIMIT_SUFFIX]);
  });

  test('the most items one move request may name', () => {
    expect(integer(constant(source('trashLimit'), 'kMaxTrashPaths'))).toBe(MAX_TRASH_ITEMS);
  });

  test('the scan limits that apply when the page sends none', () => {
    const text = source('scanDefaults');
    expect(integer(constant(text, 'kDefaultMaxEntries'))).toBe(DEFAULT_MAX_ENTRIES);
    expect(integer(constant(text, 'kDefaultMaxDepth'))).toBe(DEFAULT_MAX_DEPTH);
  });

  test('the name of the progress event a scan emits', () => {
    expect(strings(constant(source('progressEvents'), 'kScanProgressEvent'))).toEqual([PROGRESS_EVENT]);
  });

  test('the global the shell installs its interface as, and the event that says it is there', () => {
    const text = source('pageScripts');
    // Every name of the form __NAME__ the injected page script quotes is the interface's.
    const globals = [...text.matchAll(/'(__[A-Z]+__)'/g)].map((m) => m[1]);
    expect(globals.length).toBeGreaterThan(0);
    expect(new Set(globals)).toEqual(new Set([INTERFACE_GLOBAL]));
    const ready = [...text.matchAll(/new Plain\('([^']*)'\)/g)].map((m) => m[1]);
    expect(ready).toEqual([READY_EVENT]);
  });
});
