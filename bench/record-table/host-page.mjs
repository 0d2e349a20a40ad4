// The benchmark host in a Chromium page, as every record-table benchmark sets it up: the site's
// style sheet (or another build's), the fixture's bridge, the fixture script(s), then the
// in-page steps (measure.js), with the host started.
import { readFileSync } from "node:fs";

import { exportedCss, FIXTURE_BRIDGE } from "../../web/tests/record-table/fixture/bundle.mjs";

/** The in-page steps that time the table and the floor (window.__bench). */
export const MEASURE = readFileSync(new URL("./measure.js", import.meta.url), "utf8");

/**
 * A 1280×800 page of `browser` with `scripts` run in order before the steps.
 * @param {import("playwright-core").Browser} browser
 * @param {string[]} scripts
 * @param {string} [css]
 */
export async function chromiumHost(browser, scripts, css = exportedCss()) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.setContent(`<!doctype html><meta charset="utf-8"><style>${css}</style><script>${FIXTURE_BRIDGE}</script><body></body>`);
  for (const content of [...scripts, MEASURE]) await page.addScriptTag({ content });
  await page.evaluate(() => window.__bench.start());
  return page;
}
