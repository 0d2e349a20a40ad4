// Debian's chromium through playwright-core and the client bundled for a bare page: shared by
// the web tests (through browser.ts) and the page benchmark, which runs in plain Node.
import path from "node:path";
import { chromium } from "playwright-core";

import { WEB_ROOT, buildScript } from "./bare-page.mjs";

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
  bundle ??= buildScript({
    build: { lib: { entry: path.join(WEB_ROOT, "tests/pages/page-entry.ts"), formats: ["iife"], name: "VelkPage", fileName: () => "client.js" } },
  });
  return bundle;
}
