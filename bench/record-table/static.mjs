// The style and layout of the table's and the floor's markup alone, in the real window: the
// markup of a first showing of each (1,000 payments) is copied out of Chromium and put into the
// window's page as static HTML, again and again, each time timed as the style and then the layout
// it brings up to date (means, as WebKit's clock counts whole milliseconds). Variants of the
// markup or of the page's rules show what a change would save before it is made.
// Usage: node bench/record-table/static.mjs [--reps 61] [--variants <module>] [--strip <regex>] [--add-css <file>]
// --variants: a module whose default export maps (table, floor) markup to [{ name, html, css? }];
//   a variant's css applies to it alone, "&" standing for its wrapper.
// --strip: the page's rules whose text matches the regex are taken out first, for every variant;
// --add-css: rules added for every variant (after the strip).
import { readFileSync } from "node:fs";
import path from "node:path";

import { benchWindow } from "../support/page-call.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture } from "../../web/tests/record-table/fixture/bundle.mjs";
import { arg } from "../support/export-site.mjs";
import { chromiumHost, MEASURE } from "./host-page.mjs";

const code = await bundleFixture();

async function markup() {
  const browser = await launchChromium();
  try {
    const page = await chromiumHost(browser, [code]);
    await page.evaluate(() => window.__bench.generate(1000));
    const grab = async (kind) => {
      await page.evaluate(() => window.__bench.hide());
      await page.evaluate((k) => window.__bench.first(k, 20), kind);
      return page.evaluate(() => document.querySelector('[data-slot="bench-host"]').innerHTML);
    };
    return { table: await grab("table"), floor: await grab("floor") };
  } finally {
    await browser.close();
  }
}

const { table, floor } = await markup();
const VARIANTS = arg("variants", null);
const variants = VARIANTS
  ? (await import(path.resolve(VARIANTS))).default(table, floor)
  : [{ name: "table", html: table }, { name: "floor", html: floor }];
const ADD = arg("add-css", null);
const css = (ADD ? readFileSync(ADD, "utf8") + "\n" : "") + variants.map((v, i) => (v.css ?? "").replaceAll("&", `.variant-${i}`)).join("\n");
const htmls = variants.map((v, i) => `<div class="variant-${i}" style="display:contents">${v.html}</div>`);

const RUN = `(htmls, reps, css, strip) => {
  if (strip) {
    const re = new RegExp(strip);
    const walk = (list) => { for (let i = list.cssRules.length - 1; i >= 0; i--) { const r = list.cssRules[i];
      if (r.selectorText !== undefined && re.test(r.cssText)) list.deleteRule(i); else if (r.cssRules) walk(r); } };
    for (const s of document.styleSheets) walk(s);
  }
  const sheet = document.createElement("style");
  sheet.textContent = css;
  document.head.appendChild(sheet);
  const host = document.querySelector('[data-slot="bench-host"]');
  const out = htmls.map(() => []);
  for (let r = 0; r < reps; r++) for (const [i, h] of htmls.entries()) {
    host.innerHTML = "";
    void host.offsetHeight;
    const t = document.createElement("template");
    t.innerHTML = h;
    const s = performance.now();
    host.appendChild(t.content);
    getComputedStyle(host.querySelector("tbody td")).getPropertyValue("color");
    const m = performance.now();
    void host.offsetHeight;
    out[i].push([m - s, performance.now() - m]);
  }
  host.innerHTML = "";
  return out;
}`;

const { app, call } = await benchWindow([code, MEASURE]);
try {
  const reps = Number(arg("reps", "61"));
  const got = await call(`(${RUN})(arguments[0], arguments[1], arguments[2], arguments[3])`, [htmls, reps, css, arg("strip", null)]);
  const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
  console.log(`style and layout of the markup alone, WebKitGTK, mean of ${reps}, ms`);
  for (const [i, v] of variants.entries()) {
    const style = mean(got[i].map((x) => x[0]));
    const layout = mean(got[i].map((x) => x[1]));
    const elements = (v.html.match(/<[a-z]/g) || []).length;
    console.log(`${v.name.padEnd(30)} style ${style.toFixed(1).padStart(5)}  layout ${layout.toFixed(1).padStart(5)}  total ${(style + layout).toFixed(1).padStart(5)}  elements ${elements}`);
  }
} finally {
  await app.stop();
}
