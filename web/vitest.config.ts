import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const webRoot = fileURLToPath(new URL('.', import.meta.url));

// One run covers every project: the page frame's own config and the connection layer's tests.
export default defineConfig({
  test: {
    projects: [
      'tests/frame/vitest.config.mts',
      {
        resolve: { alias: { '@': webRoot } },
        esbuild: { jsx: 'automatic' },
        test: {
          name: 'lib',
          root: webRoot,
          include: ['tests/lib/**/*.test.{ts,tsx}', 'tests/pages/**/*.test.ts'],
          environment: 'jsdom',
          setupFiles: ['tests/lib/setup.ts'],
          testTimeout: 20000,
          hookTimeout: 30000,
        },
      },
    ],
  },
});
