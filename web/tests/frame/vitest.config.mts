import { defineConfig } from "vitest/config";

import { shared } from "../vitest-shared.mts";

// The date helpers run in a zone east of UTC and in one west of it; the browser tests need
// `npx next build` first.
export default defineConfig({
  ...shared,
  test: {
    projects: [
      {
        ...shared,
        test: {
          name: "frame (Asia/Dubai)",
          include: ["tests/frame/**/*.test.{ts,tsx}"],
          exclude: ["tests/frame/e2e/**"],
          environment: "jsdom",
          setupFiles: ["tests/frame/setup.ts"],
          env: { TZ: "Asia/Dubai" },
        },
      },
      {
        ...shared,
        test: {
          name: "dates (America/New_York)",
          include: ["tests/frame/format.test.ts"],
          environment: "jsdom",
          setupFiles: ["tests/frame/setup.ts"],
          env: { TZ: "America/New_York" },
        },
      },
      {
        // Debian's chromium against the exported pages (web/out) and the test server.
        ...shared,
        test: {
          name: "frame browser",
          include: ["tests/frame/e2e/**/*.e2e.test.ts"],
          environment: "node",
          testTimeout: 60_000,
          hookTimeout: 60_000,
          fileParallelism: false,
        },
      },
    ],
  },
});
