import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const webRoot = fileURLToPath(new URL('.', import.meta.url));

// The connection layer's tests (lib) and the page tests in Chromium (pages).
export default defineConfig({
  resolve: { alias: { '@': webRoot } },
  oxc: { jsx: { runtime: 'automatic' } },
  test: {
    root: webRoot,
    reporters: ['default', `${webRoot}tests/support/retry-reporter.ts`],
    include: ['tests/lib/**/*.test.{ts,tsx}', 'tests/pages/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['tests/support/console-guard.ts', 'tests/lib/setup.ts'],
    testTimeout: 20000,
    hookTimeout: 30000,
  },
});
