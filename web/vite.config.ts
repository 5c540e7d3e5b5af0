import { defineConfig } from 'vitest/config';

// The application window opens https://www.<host>/free-mac-storage-scanner, so every
// asset URL in the built page is rooted there. Servers bind to loopback only.
export const PAGE_BASE = '/free-mac-storage-scanner/';

export default defineConfig({
  base: PAGE_BASE,
  server: { host: '127.0.0.1', port: 5173 },
  preview: { host: '127.0.0.1', port: 4173 },
  build: {
    // The window is the system WebKit of macOS 10.13 and later (Safari 13 era).
    target: ['es2019', 'safari13'],
    cssTarget: ['safari13'],
  },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: 'node',
  },
});
