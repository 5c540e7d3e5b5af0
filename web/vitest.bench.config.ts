import { defineConfig } from 'vitest/config';

// Figures for a person to read, never pass/fail on speed: `npm run bench`.
export default defineConfig({
  test: {
    include: ['bench/**/*.ts'],
    environment: 'node',
    globalSetup: ['tests/browser/serve_built_page.ts'],
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
