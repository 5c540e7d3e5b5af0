import { describe, expect, test } from 'vitest';
import { formatBytes, formatCountOf, formatDuration, formatElapsed, formatFilesOf, formatShare } from '../../src/format';

describe('formatBytes', () => {
  test.each([
    [0, '0 bytes'],
    [1, '1 byte'],
    [999, '999 bytes'],
    [1000, '1 KB'],
    [1536, '1.54 KB'],
    [10_000, '10 KB'],
    [120_000_000, '120 MB'],
    [610_000_000, '610 MB'],
    [999_499, '999 KB'],
    [999_999, '1 MB'],
    [12_600_000_000, '12.6 GB'],
    [1_234_567_890_123, '1.23 TB'],
    [18446744073709551615, '18.4 EB'],
    [-1, '—'],
    [Number.NaN, '—'],
  ])('%d bytes reads %s', (bytes, expected) => {
    expect(formatBytes(bytes)).toBe(expected);
  });
});

describe('counts and times', () => {
  test.each([
    ["formatCountOf(1, 'file')", () => formatCountOf(1, 'file'), '1 file'],
    ["formatCountOf(0, 'file')", () => formatCountOf(0, 'file'), '0 files'],
    ["formatCountOf(184233, 'file')", () => formatCountOf(184233, 'file'), '184,233 files'],
    ["formatFilesOf({ bytes: 9, files: 0 })", () => formatFilesOf({ bytes: 9, files: 0 }), 'files not counted one by one'],
    ["formatFilesOf({ bytes: 0, files: 0 })", () => formatFilesOf({ bytes: 0, files: 0 }), '0 files'],
    ["formatFilesOf({ bytes: 9, files: 1 })", () => formatFilesOf({ bytes: 9, files: 1 }), '1 file'],
    ["formatElapsed(0)", () => formatElapsed(0), '0:00'],
    ["formatElapsed(7_900)", () => formatElapsed(7_900), '0:07'],
    ["formatElapsed(750_000)", () => formatElapsed(750_000), '12:30'],
    ["formatElapsed(3_723_000)", () => formatElapsed(3_723_000), '1:02:03'],
    ["formatDuration(850)", () => formatDuration(850), '850 ms'],
    ["formatDuration(4_200)", () => formatDuration(4_200), '4.2 s'],
    ["formatDuration(48_213)", () => formatDuration(48_213), '48.2 s'],
    ["formatDuration(185_000)", () => formatDuration(185_000), '3 min 5 s'],
    ["formatDuration(120_000)", () => formatDuration(120_000), '2 min'],
    ["formatShare(1, 8)", () => formatShare(1, 8), '13%'],
    ["formatShare(1, 80)", () => formatShare(1, 80), '1.3%'],
    ["formatShare(1, 3)", () => formatShare(1, 3), '33%'],
    ["formatShare(1, 10_000)", () => formatShare(1, 10_000), '<0.1%'],
    ["formatShare(5, 0)", () => formatShare(5, 0), '0%'],
  ])('%s', (call, run, expected) => {
    expect(run(), call).toBe(expected);
  });
});
