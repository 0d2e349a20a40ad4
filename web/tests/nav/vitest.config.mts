import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

const webRoot = fileURLToPath(new URL("../..", import.meta.url));
const appConfig = JSON.parse(readFileSync(new URL("../../../app.config.json", import.meta.url), "utf8"));

const shared = {
  root: webRoot,
  resolve: { alias: { "@": webRoot } },
  define: { "process.env.VELK_APP_VERSION": JSON.stringify(appConfig.version) },
  esbuild: { jsx: "automatic" as const },
};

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
