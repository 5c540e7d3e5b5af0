import { describe, expect, test, vi } from 'vitest';
import { CommandFailure, VardluneClient, failureText, waitForInterface } from '../../src/client';
import { CONFIRMATION_TOKEN, READY_EVENT } from '../../src/config';
import type { CommandInterface } from '../../src/types';
import { recordedEnvironment, recordedReport } from '../../src/standin/recorded';

function fakeInterface(answer: (command: string, args?: object) => Promise<unknown>) {
  const seen: { command: string; args?: object }[] = [];
  const api: CommandInterface = {
    invoke: (command, args) => {
      seen.push({ command, args });
      return answer(command, args);
    },
    listen: async () => () => undefined,
  };
  return { api, seen };
}

describe('VardluneClient', () => {
  test('sends exactly the arguments the application decodes', async () => {
    const { api, seen } = fakeInterface(async (command, args) => {
      if (command === 'scan_default_locations') return recordedReport;
      if (command === 'move_paths_to_trash') return (args as { paths: string[] }).paths.map((path) => ({ path, ok: true, error: null }));
      return null;
    });
    const client = new VardluneClient(api);
    await client.scanDefaultLocations();
    await client.scanDefaultLocations({ maxEntries: 500, maxDepth: null });
    await client.moveToTrash(['/Users/ann/.npm']);
    await client.cancelScan();
    await client.openFullDiskAccessSettings();
    expect(seen).toEqual([
      { command: 'scan_default_locations', args: {} },
      { command: 'scan_default_locations', args: { options: { maxEntries: 500, maxDepth: null } } },
      { command: 'move_paths_to_trash', args: { paths: ['/Users/ann/.npm'], confirmation: CONFIRMATION_TOKEN } },
      { command: 'cancel_scan', args: undefined },
      { command: 'open_full_disk_access_settings', args: undefined },
    ]);
  });

  test.each([
    ['a string rejection, unchanged', 'confirmation token is required', 'confirmation token is required'],
    ['an ACL refusal', 'Command scan_environment not allowed by ACL', 'Command scan_environment not allowed by ACL'],
    ['an Error', new Error('boom'), 'boom'],
    ['another value', { code: 7 }, '{"code":7}'],
  ])('rejects with %s', async (_name, reason, message) => {
    const { api } = fakeInterface(() => Promise.reject(reason));
    const err = await new VardluneClient(api).scanEnvironment().catch((e: unknown) => e);
    expect(err).toBeInstanceOf(CommandFailure);
    expect((err as CommandFailure).message).toBe(message);
    expect(failureText(err)).toBe(message);
  });

  test('replies of the wrong shape become failures instead of breaking the page', async () => {
    const { api } = fakeInterface(async (command) => (command === 'move_paths_to_trash' ? [] : { nope: true }));
    const client = new VardluneClient(api);
    await expect(client.scanDefaultLocations()).rejects.toThrow(/cannot read/);
    await expect(client.scanEnvironment()).rejects.toThrow(/cannot read/);
    await expect(client.moveToTrash(['/a'])).rejects.toThrow(/cannot read/);
  });

  test('never sends more than three paths, or none', async () => {
    const { api, seen } = fakeInterface(async () => []);
    const client = new VardluneClient(api);
    await expect(client.moveToTrash([])).rejects.toThrow(/between 1 and 3/);
    await expect(client.moveToTrash(['/a', '/b', '/c', '/d'])).rejects.toThrow(/between 1 and 3/);
    expect(seen).toEqual([]);
  });

  test('the environment reply passes through', async () => {
    const { api } = fakeInterface(async () => recordedEnvironment);
    expect(await new VardluneClient(api).scanEnvironment()).toEqual(recordedEnvironment);
  });
});

describe('waitForInterface', () => {
  const fakeWindow = () => new EventTarget() as unknown as Window;
  const { api } = fakeInterface(async () => null);

  test('takes an interface that is already there at once', async () => {
    const win = fakeWindow();
    win.__VARDLUNE__ = api;
    expect(await waitForInterface(win, 10)).toBe(api);
  });

  test('takes an interface installed later, on the ready event', async () => {
    vi.useFakeTimers();
    const win = fakeWindow();
    const waiting = waitForInterface(win, 1000);
    setTimeout(() => {
      win.__VARDLUNE__ = api;
      win.dispatchEvent(new Event(READY_EVENT));
    }, 300);
    await vi.advanceTimersByTimeAsync(300);
    expect(await waiting).toBe(api);
    vi.useRealTimers();
  });

  test('says there is none when nothing appears in time', async () => {
    vi.useFakeTimers();
    const waiting = waitForInterface(fakeWindow(), 1000);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await waiting).toBeNull();
    vi.useRealTimers();
  });
});
