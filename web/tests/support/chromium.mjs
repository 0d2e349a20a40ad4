// Debian's chromium through playwright-core and the client bundled for a bare page: shared by
// the web tests (through browser.ts) and the page benchmark, which runs in plain Node.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const WEB_ROOT = fileURLToPath(new URL("../..", import.meta.url));

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** @returns {Promise<import("playwright-core").Browser>} */
export function launchChromium() {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS, headless: true });
}

/** @type {Promise<string> | null} */
let bundle = null;

/**
 * tests/pages/page-entry.ts (the client as `window.velk`), built once into one script.
 * @returns {Promise<string>}
 */
export function bundleClient() {
  bundle ??= (async () => {
    const { build } = await import("vite");
    const out = await build({
      configFile: false,
      logLevel: "silent",
      root: WEB_ROOT,
      resolve: { alias: { "@": WEB_ROOT } },
      build: {
        write: false,
        minify: false,
        lib: {
          entry: path.join(WEB_ROOT, "tests/pages/page-entry.ts"),
          formats: ["iife"],
          name: "VelkPage",
          fileName: () => "client.js",
        },
      },
    });
    const result = Array.isArray(out) ? out[0] : out;
    return /** @type {{ output: { code: string }[] }} */ (result).output[0].code;
  })();
  return bundle;
}
