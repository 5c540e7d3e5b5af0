import { defineConfig } from 'vitest/config';

// Browser journeys: the built page, served by `vite preview` on loopback at its real
// path, driven in Debian's Chromium through playwright-core.
export default defineConfig({
  test: {
    include: ['tests/browser/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['tests/browser/serve_built_page.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    // A loaded CI machine can starve the browser between a click and the
    // re-render it causes; a journey that fails once is run again.
    retry: 2,
  },
});
