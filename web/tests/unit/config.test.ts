import { expect, test } from 'vitest';
import { CONFIRMATION_TOKEN } from '../../src/config';

// Its equality with the application's compiled token is pinned in parity.test.ts.
test('the confirmation token has the agreed form', () => {
  expect(CONFIRMATION_TOKEN).toMatch(/^[a-z]+-[a-z]+-[a-z]+$/);
  expect(CONFIRMATION_TOKEN).toHaveLength(13);
});
