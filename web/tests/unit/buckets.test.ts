import { describe, expect, test } from 'vitest';
import { appName, explainBucket, explainFile, type BucketKind } from '../../src/buckets';

const HOME = '/Users/ann';
const item = (rel: string) => ({ label: rel.split('/').pop() ?? rel, path: rel ? `${HOME}/${rel}` : HOME, bytes: 1, files: 1 });

describe('explainBucket gives every bucket the application reports a kind', () => {
  const rows: [string, BucketKind, RegExp][] = [
    ['Desktop', 'personal', /Desktop folder/],
    ['Documents', 'personal', /Documents folder/],
    ['notes.txt', 'personal', /directly in your home folder/],
    ['Pictures', 'media', /photo/],
    ['Movies', 'media', /Movies/],
    ['Music', 'media', /music/],
    ['.Trash', 'personal', /already in your Trash/],
    ['Library/Caches/com.spotify.client', 'appCache', /com\.spotify\.client/],
    ['Library/Caches/loose.db', 'appCache', /loose\.db/],
    ['.gemini/antigravity-browser-profile/Default/GPUCache', 'appCache', /browser/],
    ['.gemini/antigravity-browser-profile/Default/Cache/Cache_Data', 'appCache', /browser/],
    ['Library/Developer/Xcode/DerivedData', 'devCache', /Xcode/],
    ['Library/Developer/Xcode/iOS DeviceSupport', 'devCache', /devices/],
    ['Library/Developer/Xcode/CompilationCache.noindex', 'devCache', /compilation/],
    ['.cache/go-build', 'devCache', /Go/],
    ['.bun/install/cache', 'devCache', /Bun/],
    ['.gradle/caches', 'devCache', /Gradle/],
    ['.m2/repository', 'devCache', /Maven/],
    ['.cargo/registry', 'devCache', /Cargo/],
    ['.cargo/git', 'devCache', /Cargo/],
    ['.rustup/toolchains', 'devCache', /Rust/],
    ['.npm', 'devCache', /npm/],
    ['.pnpm-store', 'devCache', /pnpm/],
    ['code/ml/.mypy_cache', 'devCache', /mypy/],
    ['code/web/.turbo', 'devCache', /Turborepo/],
    ['code/app/node_modules', 'dependencies', /JavaScript packages/],
    ['Library/Application Support/Code/node_modules', 'dependencies', /JavaScript packages/],
    ['code/ml/.venv', 'dependencies', /virtual environment/],
    ['code/ml/venv', 'dependencies', /virtual environment/],
    ['code/engine/target', 'build', /build output/],
    ['code/app/build', 'build', /build output/],
    ['code/app/dist', 'build', /build output/],
    ['code/site/.next', 'build', /Next\.js/],
    ['Library/Developer/Xcode/Archives', 'build', /Archived/],
    ['code/app/.git', 'vcs', /Git/],
    ['code/build/.git', 'vcs', /Git/],
    ['Library/Containers/com.docker.docker', 'appData', /Docker/],
    ['Library/Group Containers/group.com.docker', 'appData', /Docker/],
    ['Library/Developer/CoreSimulator', 'appData', /Simulator/],
    ['Library/Application Support/Cursor', 'appData', /Cursor/],
    ['Library/Application Support/com.openai.codex', 'appData', /Codex/],
    ['Library/Application Support/MobileSync/Backup', 'personal', /iPhone/],
    ['Library/Application Support/Steam/steamapps', 'appData', /Steam/],
    ['Library', 'appData', /logs/],
    ['.android/avd', 'appData', /emulator/],
    ['.gemini', 'appData', /\.gemini/],
    ['.bun', 'appData', /\.bun/],
  ];
  test.each(rows)('%s → %s', (rel, kind, words) => {
    const ex = explainBucket(HOME, item(rel));
    expect(ex.kind, rel).toBe(kind);
    expect(ex.what, rel).toMatch(words);
    expect(ex.ifGone.length, rel).toBeGreaterThan(10);
  });

  test('says plainly which losses are permanent and which are rebuilt', () => {
    expect(explainBucket(HOME, item('Downloads')).ifGone).toMatch(/gone for good/);
    expect(explainBucket(HOME, item('code/app/.git')).ifGone).toMatch(/gone for good/);
    expect(explainBucket(HOME, item('code/app/node_modules')).ifGone).toMatch(/next install/);
    expect(explainBucket(HOME, item('code/app/build')).ifGone).toMatch(/next build/);
    expect(explainBucket(HOME, item('Library/Caches/com.x')).ifGone).toMatch(/rebuilds/);
  });

  test('a path outside the home folder is never called personal data of this user', () => {
    expect(explainBucket(HOME, { label: 'x', path: '/tmp/x', bytes: 1, files: 1 }).what).toMatch(/outside/);
  });
});

describe('explainFile', () => {
  test('a file in a personal root can be got back until the Trash is emptied', () => {
    const ex = explainFile(HOME, item('Downloads/setup.dmg'));
    expect(ex.kind).toBe('personal');
    expect(ex.ifGone).toMatch(/put it back/);
  });
  test('a file elsewhere takes the kind of where it lies and is not offered', () => {
    const ex = explainFile(HOME, item('Library/Containers/com.docker.docker/Data/Docker.raw'));
    expect(ex.kind).toBe('appData');
    expect(ex.ifGone).toMatch(/does not move/);
  });
});

describe('appName says an app folder as a person knows the app', () => {
  test.each([
    ['com.spotify.client', 'Spotify (com.spotify.client)'],
    ['com.docker.docker', 'Docker (com.docker.docker)'],
    ['com.openai.codex', 'Codex (com.openai.codex)'],
    ['com.google.Chrome', 'Chrome (com.google.Chrome)'],
    ['us.zoom.xos', 'Zoom (us.zoom.xos)'],
    ['com.apple.dt.Xcode', 'Xcode (com.apple.dt.Xcode)'],
    ['Google', 'Google'],
    ['Code', 'Code'],
    ['node.js', 'node.js'],
  ])('%s → %s', (folder, name) => {
    expect(appName(folder)).toBe(name);
  });
});
