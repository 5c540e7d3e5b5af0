import { expect, test } from 'vitest';
import { diskWords } from '../../src/volume';
import { recordedReport } from '../../src/standin/recorded';
import type { ScanReport } from '../../src/types';

const withVolume = (volume: unknown): ScanReport => ({ ...recordedReport, totalBytes: 144e9, volume } as ScanReport);

test.each([
  ['figures', { capacityBytes: 500e9, availableBytes: 212e9 }, '144 GB in your home · 212 GB free of 500 GB'],
  ['none from an older application', undefined, '144 GB in your home'],
  ['null when they could not be read', null, '144 GB in your home'],
  ['more free than the disk holds', { capacityBytes: 5e9, availableBytes: 6e9 }, '144 GB in your home'],
  ['a disk of no size', { capacityBytes: 0, availableBytes: 0 }, '144 GB in your home'],
  ['text instead of numbers', { capacityBytes: '500', availableBytes: 1 }, '144 GB in your home'],
])('the disk line with %s', (_, volume, words) => {
  expect(diskWords(withVolume(volume))).toBe(words);
});
