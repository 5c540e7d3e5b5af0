import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { expect } from 'vitest';

// The application's tests hold its writers to the files in tests/fixtures/; the
// page's tests hold types.ts to the same files, by the names types.ts declares.
const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
const typesText = readFileSync(fileURLToPath(new URL('../../src/types.ts', import.meta.url)), 'utf8');

/** tests/fixtures/NAME at the repository root, parsed. */
export function fixture(name: string): unknown {
  return JSON.parse(readFileSync(`${repoRoot}tests/fixtures/${name}`, 'utf8')) as unknown;
}

function body(name: string): string {
  const match = new RegExp(`export interface ${name} \\{([\\s\\S]*?)\\n\\}`).exec(typesText);
  expect(match, `interface ${name} not found`).not.toBeNull();
  return (match as RegExpExecArray)[1];
}

/** The field names of `export interface NAME { ... }` in types.ts, in order. */
export function fields(name: string): string[] {
  return [...body(name).matchAll(/^ {2}(\w+)\??:/gm)].map((m) => m[1]);
}

/** The field names of an inline object type in interface NAME: `  key?: { a: number; b: number } | null;`. */
export function inlineFields(name: string, key: string): string[] {
  const match = new RegExp(`^ {2}${key}\\??: \\{([^}]*)\\}`, 'm').exec(body(name));
  expect(match, `${name}.${key} not found`).not.toBeNull();
  return [...(match as RegExpExecArray)[1].matchAll(/(\w+)\??:/g)].map((m) => m[1]);
}

/** The keys of a JSON object, in order. */
export const record = (value: unknown): string[] => Object.keys(value as Record<string, unknown>);
