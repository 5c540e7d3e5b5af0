import { describe, expect, test } from 'vitest';
import { approvalWords, isSafeUserCacheName, PACKAGE_EXTENSIONS, packageWords, predictApproval, type ItemNature } from '../../src/approval';

const HOME = '/Users/ann';

describe('isSafeUserCacheName', () => {
  test.each([
    ['com.example.browser', true],
    ['com.spotify.client', true],
    ['Google', true],
    ['', false],
    ['com.apple.Safari', false],
    ['COM.APPLE.music', false],
    ['CloudKit', false],
    ['FamilyCircled', false],
    ['com.example.WebMailer', false],
    ['com.example.MessageBus', false],
    ['org.identityservices', false],
    ['Calendar Sync', false],
    ['AddressBookSourceSync', false],
    ['keychain-helper', false],
    ['com.example.AccountSync', false],
    ['iCloudDrive', false],
    ['CallHistoryDB', false],
    ['com.example.Photos', false],
    ['my.cloudkit.helper', true], // refused prefixes count only at the start
    ['ÄPHOTOS', false], // ASCII folding only: "photos" is still found
  ])('%s → %s', (name, safe) => {
    expect(isSafeUserCacheName(name), name).toBe(safe);
  });
});

describe('predictApproval', () => {
  const rows: [string, ItemNature, boolean | string][] = [
    // Personal files: any depth under Desktop, Downloads, Movies.
    [`${HOME}/Downloads/setup.dmg`, 'file', true],
    [`${HOME}/Desktop/a/b/c/d/deep.txt`, 'file', true],
    [`${HOME}/Movies/clip.mov`, 'file', true],
    [`${HOME}/Documents/report.pdf`, 'file', 'unlisted-file'],
    [`${HOME}/notes.txt`, 'file', 'unlisted-file'],
    [`${HOME}/Downloads/../Documents/x.pdf`, 'file', 'outside'],
    [`/Users/anna/Downloads/x.dmg`, 'file', 'outside'],
    [`/etc/hosts`, 'file', 'outside'],
    [`relative/Downloads/x`, 'file', 'outside'],
    // Cache folders: exact paths only.
    [`${HOME}/.npm`, 'folder', true],
    [`${HOME}//.npm/`, 'folder', true],
    [`${HOME}/.pnpm-store`, 'folder', true],
    [`${HOME}/.cache/go-build`, 'folder', true],
    [`${HOME}/.bun/install/cache`, 'folder', true],
    [`${HOME}/Library/Caches/com.example.browser`, 'folder', true],
    [`${HOME}/Library/Developer/Xcode/DerivedData`, 'folder', true],
    [`${HOME}/.gemini/antigravity-browser-profile/Default/GPUCache`, 'folder', true],
    [`${HOME}/.gemini/antigravity-browser-profile/Default/Cache/Cache_Data`, 'folder', true],
    [`${HOME}/.npm/_cacache`, 'folder', 'unlisted-folder'],
    [`${HOME}/.cache`, 'folder', 'unlisted-folder'],
    [`${HOME}/.bun/install`, 'folder', 'unlisted-folder'],
    [`${HOME}/.NPM`, 'folder', 'unlisted-folder'],
    [`${HOME}/Library/Caches`, 'folder', 'unlisted-folder'],
    [`${HOME}/Library/Caches/com.example.browser/Default`, 'folder', 'unlisted-folder'],
    [`${HOME}/Library/Caches/com.apple.Safari`, 'folder', 'protected-cache'],
    [`${HOME}/Library/Caches/CloudKit`, 'folder', 'protected-cache'],
    [`${HOME}/Library/Developer/Xcode/Archives`, 'folder', 'unlisted-folder'],
    [`${HOME}/code/app/node_modules`, 'folder', 'unlisted-folder'],
    [`${HOME}/Downloads`, 'folder', 'personal-folder'],
    [`${HOME}/Library`, 'folder', 'unlisted-folder'],
    [HOME, 'folder', 'home'],
    [`${HOME}/`, 'folder', 'home'],
    // A regular file can never pass the folder rule, nor a folder the file rule.
    [`${HOME}/.npm`, 'file', 'unlisted-file'],
    [`${HOME}/Downloads/Installers`, 'folder', 'unlisted-folder'],
  ];
  test.each(rows)('%s as %s → %s', (path, nature, expected) => {
    const p = predictApproval(HOME, path, nature);
    if (expected === true) expect(p, path).toEqual({ approvable: true, rule: nature === 'file' ? 'personal-file' : 'cache-folder' });
    else expect(p, path).toEqual({ approvable: false, refusal: expected });
  });
});

describe('files inside macOS packages', () => {
  test.each([
    ['Movies/iMovie Library.imovielibrary/Trip/Original Media/clip-0001.mov', 'iMovie Library.imovielibrary', 'Inside an iMovie library — manage it in iMovie.'],
    ['Movies/Final Cut Projects/Trip.fcpbundle/Render Files/render-01.mov', 'Trip.fcpbundle', 'Inside a Final Cut Pro library — manage it in Final Cut Pro.'],
    ['Desktop/Report.PAGES/Data/image.png', 'Report.PAGES', 'Inside a Pages document — manage it in Pages.'],
    ['Downloads/Tool.app/Contents/MacOS/tool', 'Tool.app', 'Inside an app, which macOS keeps as one item — it is not moved on its own.'],
  ])('%s is refused, with the words for its package', (rel, name, words) => {
    const p = predictApproval(HOME, `${HOME}/${rel}`, 'file');
    expect(p).toMatchObject({ approvable: false, refusal: 'inside-package', package: name });
    expect(approvalWords(p)).toBe(words);
  });

  test('a hidden folder named only like a package, and the package file itself, are not inside one', () => {
    expect(predictApproval(HOME, `${HOME}/Downloads/.app/x.zip`, 'file')).toEqual({ approvable: true, rule: 'personal-file' });
    expect(predictApproval(HOME, `${HOME}/Downloads/Report.pages`, 'file')).toEqual({ approvable: true, rule: 'personal-file' });
  });

  test('every package ending has its own words', () => {
    for (const extension of PACKAGE_EXTENSIONS) expect(packageWords(extension), extension).not.toMatch(/a package,/);
  });
});
