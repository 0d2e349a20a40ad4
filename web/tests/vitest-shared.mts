// What every page-shell test configuration shares: the web root, the "@" alias and the version.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const appConfig = JSON.parse(readFileSync(new URL("../../app.config.json", import.meta.url), "utf8"));

export const shared = {
  root: webRoot,
  resolve: { alias: { "@": webRoot } },
  define: { "process.env.VELK_APP_VERSION": JSON.stringify(appConfig.version) },
  esbuild: { jsx: "automatic" as const },
};
