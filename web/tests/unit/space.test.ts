import { describe, expect, test } from 'vitest';
import { distinctNames, fileType, isPartlyCounted, lengthNote, spaceClass, spaceTotals } from '../../src/space';
import type { Candidate } from '../../src/selection';
import { HOME } from '../../src/standin/recorded';

const item = (rel: string, nature: 'file' | 'folder', bytes = 100): Candidate =>
  ({ label: rel.split('/').pop() as string, path: `${HOME}/${rel}`, bytes, files: 1, nature });

describe('fileType names a file by its own kind, not its folder', () => {
  test.each([
    ['Downloads/Xcode_16.1.xip', 'Installer'],
    ['Downloads/ubuntu.ISO', 'Disk image'],
    ['Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw', 'Disk image'],
    ['Movies/IMG_4411.MOV', 'Video'],
    ['Downloads/archive.tar.gz', 'Archive'],
    ['Documents/Taxes 2023.pdf', 'Document'],
    ['Music/strings.wav', 'Audio'],
    ['Pictures/panorama.tif', 'Image'],
    ['Documents/data.parquet', 'Data'],
    ['Desktop/.hidden', 'File'],
    ['Desktop/README', 'File'],
    ['Desktop/notes.unknownext', 'File'],
  ])('%s → %s', (rel, type) => {
    expect(fileType(`${HOME}/${rel}`)).toBe(type);
  });
});

describe('spaceClass keeps rebuilt space and the person\'s files apart', () => {
  test.each([
    ['Library/Caches/com.spotify.client', 'folder', 'rebuilt'],
    ['Library/Developer/Xcode/DerivedData', 'folder', 'rebuilt'],
    ['code/atlas/node_modules', 'folder', 'rebuilt'],
    ['code/engine/target', 'folder', 'rebuilt'],
    ['Downloads', 'folder', null],
    ['Library/Containers/com.docker.docker', 'folder', null],
    ['code/atlas/.git', 'folder', null],
    ['Downloads/Xcode_15.4.xip', 'file', 'review'],
    ['Movies/Family/2023 Summer.mov', 'file', 'review'],
    ['Documents/Taxes 2023.pdf', 'file', null],
    ['Library/Developer/Xcode/Archives', 'folder', null],
    ['Movies/iMovie Library.imovielibrary/Trip/Original Media/clip-0001.mov', 'file', null],
  ] as const)('%s (%s) → %s', (rel, nature, cls) => {
    expect(spaceClass(HOME, item(rel, nature))).toBe(cls);
  });

  test('totals count each class once: movable caches, locked project folders, movable files; never a file inside a counted folder', () => {
    const dirs = [item('Library/Caches/com.spotify.client', 'folder', 10), item('code/atlas/node_modules', 'folder', 5), item('Downloads', 'folder', 1000),
      item('.gradle/caches', 'folder', 4), item('Library/Developer/Xcode/Archives', 'folder', 50)];
    const files = [item('Downloads/a.dmg', 'file', 7), item('Library/Caches/com.spotify.client/x.bin', 'file', 3), item('Documents/b.pdf', 'file', 2),
      item('Movies/iMovie Library.imovielibrary/clip.mov', 'file', 30)];
    // Archives are a build kind but gone for good; a file inside a package is not offered.
    expect(spaceTotals(HOME, dirs, files)).toEqual({
      rebuilt: { bytes: 19, movable: 10, count: 3, inProjects: 5, inTools: 4 },
      review: { bytes: 7, movable: 7, count: 1 },
    });
  });
});

test('only the folders the scan reads one level deep are partly counted', () => {
  expect(isPartlyCounted(HOME, `${HOME}/.npm`)).toBe(true);
  expect(isPartlyCounted(HOME, `${HOME}/.pnpm-store`)).toBe(true);
  expect(isPartlyCounted(HOME, `${HOME}/.npm/_cacache`)).toBe(false);
  expect(isPartlyCounted(HOME, `${HOME}/Downloads`)).toBe(false);
});

test('names several items share get the nearest folder that tells them apart; unique names stay', () => {
  const items = ['code/atlas/node_modules', 'code/site/node_modules', 'a/app/target', 'b/app/target', 'Downloads']
    .map((rel) => item(rel, 'folder'));
  const names = distinctNames(items);
  expect(items.map((i) => names.get(i.path))).toEqual(['atlas › node_modules', 'site › node_modules', 'a › target', 'b › target', 'Downloads']);
});

test('disk images and virtual disks say that their number is a file length', () => {
  expect(lengthNote(`${HOME}/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw`)).toBe('file length; may take less space on disk');
  expect(lengthNote(`${HOME}/Downloads/ubuntu.ISO`)).toBe('file length; may take less space on disk');
  expect(lengthNote(`${HOME}/VMs/win.vmdk`)).toBe('file length; may take less space on disk');
  expect(lengthNote(`${HOME}/Downloads/a.zip`)).toBeNull();
  expect(lengthNote(`${HOME}/Downloads/raw`)).toBeNull();
});
