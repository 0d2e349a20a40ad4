import { readFileSync } from "node:fs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
const { bundleFixture, exportedCss, FIXTURE_BRIDGE } = await import("../../web/tests/record-table/fixture/bundle.mjs");
const N = Number(process.argv[2] ?? 50000);
const WAIT = Number(process.argv[3] ?? 0);
const REPS = Number(process.argv[4] ?? 3);
const [code, css] = [await bundleFixture(), exportedCss()];
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.setContent(`<!doctype html><meta charset="utf-8"><style>${css}</style><script>${FIXTURE_BRIDGE}</script><body></body>`);
await page.addScriptTag({ content: code });
await page.addScriptTag({ content: readFileSync(new URL("./measure.js", import.meta.url), "utf8") });
await page.evaluate(() => window.__bench.start());
await page.evaluate((n) => window.__bench.generate(n), N);
const step = (name, args = []) => page.evaluate(([n, a]) => window.__bench[n](...a), [name, args]);
for (const kind of ["table", "floor"]) {
  const out = [];
  for (let r = 0; r < REPS; r++) {
    await step("hide");
    const f = await step("first", [kind, 21]);
    await page.waitForTimeout(WAIT);
    out.push([f.ms, await step("search"), await step("page"), await step("sort")].map((x) => x.toFixed(0)).join(" "));
  }
  console.log(kind, N, "wait", WAIT, "first search page sort:", out.join(" | "));
}
await browser.close();
