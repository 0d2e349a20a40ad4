import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

const webRoot = fileURLToPath(new URL("../..", import.meta.url));
const appConfig = JSON.parse(readFileSync(new URL("../../../app.config.json", import.meta.url), "utf8"));

export default defineConfig({
  root: webRoot,
  resolve: { alias: { "@": webRoot } },
  define: { "process.env.VELK_APP_VERSION": JSON.stringify(appConfig.version) },
  esbuild: { jsx: "automatic" },
  test: {
    include: ["tests/frame/**/*.test.{ts,tsx}"],
    exclude: ["tests/frame/e2e/**"],
    environment: "jsdom",
    setupFiles: ["tests/frame/setup.ts"],
  },
});
