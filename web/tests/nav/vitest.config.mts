import { defineConfig } from "vitest/config";

import { shared } from "../vitest-shared.mts";

// Logic and components in jsdom; the browser tests need `npx next build` first.
export default defineConfig({
  ...shared,
  test: {
    projects: [
      {
        ...shared,
        test: {
          name: "nav",
          include: ["tests/nav/**/*.test.{ts,tsx}"],
          exclude: ["tests/nav/e2e/**"],
          environment: "jsdom",
          setupFiles: ["tests/frame/setup.ts"],
        },
      },
      {
        ...shared,
        test: {
          name: "nav browser",
          include: ["tests/nav/e2e/**/*.e2e.test.ts"],
          environment: "node",
          testTimeout: 60_000,
          hookTimeout: 60_000,
          fileParallelism: false,
        },
      },
    ],
  },
});
