import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';
import { formatBytes, formatCountOf } from '../../src/format';

// tests/fixtures/sizes.json is the one table of how sizes and counts read; the
// command-line tool's own test holds it to the same rows, so a size shown in
// the terminal and on the page reads alike.
const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
const fixture = JSON.parse(readFileSync(`${repoRoot}tests/fixtures/sizes.json`, 'utf8')) as {
  sizes: [number, string][];
  counts: [number, string, string][];
};

describe('the shared sizes table', () => {
  test.each(fixture.sizes)('%d bytes reads %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
  test.each(fixture.counts)('%d %s reads %s', (n, noun, text) => {
    expect(formatCountOf(n, noun)).toBe(text);
  });
});
