import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

const webRoot = fileURLToPath(new URL("../..", import.meta.url));

// Browser tests: Debian's chromium against the exported pages and the test server.
export default defineConfig({
  root: webRoot,
  test: {
    include: ["tests/frame/e2e/**/*.e2e.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
