import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { expect, test } from 'vitest';
import { CONFIRMATION_TOKEN, INTERFACE_GLOBAL, PROGRESS_EVENT, READY_EVENT } from '../../src/config';

// Its equality with the application's compiled token is pinned in parity.test.ts.
test('the confirmation token has the agreed form', () => {
  expect(CONFIRMATION_TOKEN).toMatch(/^[a-z]+-[a-z]+-[a-z]+$/);
  expect(CONFIRMATION_TOKEN).toHaveLength(13);
});

// The stand-in is handed to the browser as source text and can import
// nothing, so it writes the shell's names out; they must be config.ts's.
test("the stand-in installs and emits under the shell's names", () => {
  const standin = readFileSync(fileURLToPath(new URL('../../src/standin/standin.ts', import.meta.url)), 'utf8');
  expect(standin).toContain(`w.${INTERFACE_GLOBAL} = api;`);
  expect(standin).toContain(`new Event('${READY_EVENT}')`);
  expect(standin.match(/emit\('([^']+)'/g)).toEqual([`emit('${PROGRESS_EVENT}'`, `emit('${PROGRESS_EVENT}'`]);
  expect(standin).not.toMatch(/^import (?!type)/m);
});
