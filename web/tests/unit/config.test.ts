import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { expect, test } from 'vitest';
import { CONFIRMATION_TOKEN } from '../../src/config';

// The application compiles the same token in; a difference makes every move fail.
const header = fileURLToPath(new URL('../../../src/config/confirmation_token.h', import.meta.url));

test('the confirmation token has the agreed form', () => {
  expect(CONFIRMATION_TOKEN).toMatch(/^[a-z]+-[a-z]+-[a-z]+$/);
  expect(CONFIRMATION_TOKEN).toHaveLength(13);
});

test('the confirmation token equals the one compiled into the application', () => {
  expect(existsSync(header), header).toBe(true);
  const match = /kConfirmationToken\s*=\s*"([^"]*)"/.exec(readFileSync(header, 'utf8'));
  expect(match?.[1]).toBe(CONFIRMATION_TOKEN);
});
