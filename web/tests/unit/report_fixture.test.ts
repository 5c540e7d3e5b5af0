import { describe, expect, test } from 'vitest';
import { VardluneClient } from '../../src/client';
import type { CommandInterface } from '../../src/types';
import { fields, fixture, inlineFields, record } from './types_text';

// tests/fixtures/scan_report.json is the report as the application writes it; the
// application's own tests hold its writer to the same file. Here the page is held
// to it: the client accepts it, and types.ts names exactly its keys.
const report = fixture('scan_report.json') as Record<string, unknown>;
const first = (key: string): unknown => (report[key] as unknown[])[0];

describe('the report fixture', () => {
  test('is read by the client as it is', async () => {
    const api: CommandInterface = { invoke: async () => report, listen: async () => () => undefined };
    await expect(new VardluneClient(api).scanDefaultLocations()).resolves.toEqual(report);
  });

  test('names exactly the keys types.ts declares', () => {
    const tree = report.sizeTree as { children: unknown[] };
    expect(record(report)).toEqual(fields('ScanReport'));
    expect(record(first('roots'))).toEqual(fields('ScanRoot'));
    expect(record(first('topFiles'))).toEqual(fields('DiskItem'));
    expect(record(first('topDirs'))).toEqual(fields('DiskItem'));
    expect(record(first('skipped'))).toEqual(fields('ScanError'));
    expect(record(first('errors'))).toEqual(fields('ScanError'));
    expect(record(report.volume)).toEqual(inlineFields('ScanReport', 'volume'));
    expect(record(tree)).toEqual(fields('SizeNode'));
    expect(record(tree.children[0])).toEqual(fields('SizeNode'));
  });
});
