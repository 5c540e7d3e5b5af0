import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';
import { VardluneClient } from '../../src/client';
import type { CommandInterface } from '../../src/types';

// tests/fixtures/scan_report.json is the report as the application writes it; the
// application's own tests hold its writer to the same file. Here the page is held
// to it: the client accepts it, and types.ts names exactly its keys.
const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
const fixture = JSON.parse(readFileSync(`${repoRoot}tests/fixtures/scan_report.json`, 'utf8')) as Record<string, unknown>;
const typesText = readFileSync(fileURLToPath(new URL('../../src/types.ts', import.meta.url)), 'utf8');

/** The field names of `export interface NAME { ... }` in types.ts, in order. */
function fields(name: string): string[] {
  const match = new RegExp(`export interface ${name} \\{([\\s\\S]*?)\\n\\}`).exec(typesText);
  expect(match, `interface ${name} not found`).not.toBeNull();
  return [...(match as RegExpExecArray)[1].matchAll(/^ {2}(\w+)\??:/gm)].map((m) => m[1]);
}

const record = (value: unknown): string[] => Object.keys(value as Record<string, unknown>);
const first = (key: string): unknown => (fixture[key] as unknown[])[0];

describe('the report fixture', () => {
  test('is read by the client as it is', async () => {
    const api: CommandInterface = { invoke: async () => fixture, listen: async () => () => undefined };
    await expect(new VardluneClient(api).scanDefaultLocations()).resolves.toEqual(fixture);
  });

  test('names exactly the keys types.ts declares', () => {
    const tree = fixture.sizeTree as { children: unknown[] };
    expect(record(fixture)).toEqual(fields('ScanReport'));
    expect(record(first('roots'))).toEqual(fields('ScanRoot'));
    expect(record(first('topFiles'))).toEqual(fields('DiskItem'));
    expect(record(first('topDirs'))).toEqual(fields('DiskItem'));
    expect(record(first('skipped'))).toEqual(fields('ScanError'));
    expect(record(first('errors'))).toEqual(fields('ScanError'));
    expect(record(tree)).toEqual(fields('SizeNode'));
    expect(record(tree.children[0])).toEqual(fields('SizeNode'));
  });
});
