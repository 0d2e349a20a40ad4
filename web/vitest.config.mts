import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const webRoot = fileURLToPath(new URL('.', import.meta.url));

const shared = {
  root: webRoot,
  environment: 'jsdom',
  testTimeout: 20000,
  hookTimeout: 30000,
} as const;

// The connection layer's tests (lib) and the page tests in Chromium (pages). The connection's
// tests run once with the page's own sockets and once with them in the socket worker, the two
// ways a page holds its socket.
export default defineConfig({
  resolve: { alias: { '@': webRoot } },
  oxc: { jsx: { runtime: 'automatic' } },
  test: {
    reporters: ['default', `${webRoot}tests/support/retry-reporter.ts`],
    projects: [
      {
        extends: true,
        test: {
          ...shared,
          name: 'lib and pages',
          include: ['tests/lib/**/*.test.{ts,tsx}', 'tests/pages/**/*.test.ts'],
          setupFiles: ['tests/support/console-guard.ts', 'tests/lib/setup.ts'],
        },
      },
      {
        extends: true,
        test: {
          ...shared,
          name: 'lib, sockets in the worker',
          include: ['tests/lib/**/*.test.{ts,tsx}'],
          // Sets its own workers.
          exclude: ['tests/lib/socket-worker.test.ts'],
          setupFiles: ['tests/support/console-guard.ts', 'tests/lib/setup.ts', 'tests/lib/socket-worker-setup.ts'],
        },
      },
    ],
  },
});
