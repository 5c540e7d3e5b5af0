import { describe, expect, test } from 'vitest';
import { VardluneClient } from '../../src/client';
import type { CommandInterface, ScanProgress } from '../../src/types';
import { fields, fixture, record } from './types_text';

// The environment, the move's results and the progress events as the application
// writes them (tests/fixtures/; its own tests hold its writers to the same files).
const environment = fixture('environment.json') as { protectedLocations: unknown[] };
const trashResults = fixture('trash_results.json') as { path: string }[];
const progress = fixture('progress.json') as Record<string, unknown>;

function client(answer: unknown, events: unknown[] = []): VardluneClient {
  const api: CommandInterface = {
    invoke: async () => answer,
    listen: async (_event, handler) => {
      events.forEach(handler);
      return () => undefined;
    },
  };
  return new VardluneClient(api);
}

describe('the fixtures of the other records', () => {
  test('name exactly the keys types.ts declares', () => {
    expect(record(environment)).toEqual(fields('ScanEnvironment'));
    expect(record(environment.protectedLocations[0])).toEqual(fields('ProtectedLocation'));
    for (const result of trashResults) expect(record(result)).toEqual(fields('TrashResult'));
    expect(record(progress)).toEqual(fields('ScanProgress'));
  });

  test('are read by the client as they are', async () => {
    await expect(client(environment).scanEnvironment()).resolves.toEqual(environment);
    await expect(client(trashResults).moveToTrash(trashResults.map((r) => r.path))).resolves.toEqual(trashResults);
    const seen: ScanProgress[] = [];
    await client(null, [progress]).onScanProgress((p) => seen.push(p));
    expect(seen).toEqual([progress]);
  });

  test('a progress event without every key, or with one of another type, is not shown', async () => {
    const { final: _final, ...withoutFinal } = progress;
    const broken = [withoutFinal, { ...progress, entries: '1200' }, { ...progress, currentDir: null }, [progress], null, 'x'];
    const seen: ScanProgress[] = [];
    await client(null, broken).onScanProgress((p) => seen.push(p));
    expect(seen).toEqual([]);
  });
});
