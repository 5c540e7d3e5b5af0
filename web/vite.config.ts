import { defineConfig } from 'vitest/config';
import type { Connect, Plugin } from 'vite';

// The application window opens https://www.<host>/free-mac-storage-scanner, so every
// asset URL in the built page is rooted there. Servers bind to loopback only.
export const PAGE_BASE = '/free-mac-storage-scanner/';

/**
 * The window opens the page path without a trailing slash; serve it there as the
 * site does, instead of answering 404 (dev and preview servers only).
 */
function servePageWithoutSlash(): Plugin {
  const bare = PAGE_BASE.slice(0, -1);
  const rewrite: Connect.NextHandleFunction = (req, _res, next) => {
    if (req.url === bare || req.url?.startsWith(`${bare}?`)) req.url = PAGE_BASE + req.url.slice(bare.length);
    next();
  };
  return {
    name: 'serve-page-without-slash',
    configureServer: (server) => void server.middlewares.use(rewrite),
    configurePreviewServer: (server) => void server.middlewares.use(rewrite),
  };
}

/**
 * The development server styles the page through inline style elements and
 * reloads it through its own socket, which the page's policy forbids; only
 * there is the policy left out. The built page keeps it.
 */
function policyOnlyWhenBuilt(): Plugin {
  return {
    name: 'policy-only-when-built',
    apply: 'serve',
    transformIndexHtml: (html) => html.replace(/\s*<!--[^>]*-->\s*<meta http-equiv="Content-Security-Policy"[^>]*>/, ''),
  };
}

export default defineConfig({
  base: PAGE_BASE,
  plugins: [servePageWithoutSlash(), policyOnlyWhenBuilt()],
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
