// Where the first rows' time goes, in the page itself (Chromium or the real window): the table or
// the floor shown as in run.mjs's "first" step, split by the benchmark host's marks into React's
// render, its commit, the layout effects (and in them the first layout read, timed as the style
// and then the layout it brings up to date), the passive effects and the layout read that ends
// the step; in the real window also the web process's main-thread CPU time of the spans.
// Usage: node bench/record-table/phases.mjs [--records 1000] [--reps 7] [--engines webkit,chromium] [--fixtures a.js,b.js] [--strip <regex>] [--css <file>]
// --fixtures times fixture scripts saved earlier (from bundleFixture) side by side in one page, a
// showing of each in turn ("-" is the one built now); --strip adds, for each, a turn with the
// style rules whose selector matches the regex taken out of the page's sheets.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";

import { benchWindow } from "../support/page-call.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss } from "../../web/tests/record-table/fixture/bundle.mjs";
import { arg, median } from "../support/export-site.mjs";
import { chromiumHost, MEASURE } from "./host-page.mjs";
const N = Number(arg("records", "1000"));
const REPS = Number(arg("reps", "7"));
const ENGINES = arg("engines", "webkit,chromium").split(",");
const STRIP = arg("strip", null);
// Copies the page's sheets into one style element, less the rules matching `re`, switched off;
// answers how many rules it left out.
const STRIP_JS = `(re) => { re = new RegExp(re);
  const sheets = [...document.styleSheets];
  const el = document.createElement("style");
  el.textContent = sheets.map((s) => [...s.cssRules].map((r) => r.cssText).join("\\n")).join("\\n");
  document.head.appendChild(el);
  let n = 0;
  const walk = (list) => { for (let i = list.cssRules.length - 1; i >= 0; i--) { const r = list.cssRules[i];
    if (r.selectorText !== undefined && re.test(r.selectorText)) { list.deleteRule(i); n++; } else if (r.cssRules) walk(r); } };
  walk(el.sheet);
  el.sheet.disabled = true;
  window.__sheets = (stripped) => { for (const s of sheets) s.disabled = stripped; el.sheet.disabled = !stripped; void document.body.offsetHeight; };
  return n; }`;
// The web processes' main-thread CPU time (ns), sampled while a call runs: the CPU spent between
// two of the page's marks is read off these samples.
const cpuNow = (pids) => pids.reduce((sum, p) => sum + Number(readFileSync(`/proc/${p}/task/${p}/schedstat`, "utf8").split(" ")[0]), 0);
async function sampled(pids, work) {
  const samples = [];
  let on = true;
  const loop = () => {
    samples.push([performance.timeOrigin + performance.now(), cpuNow(pids)]);
    if (on) setTimeout(loop, 0);
  };
  loop();
  const value = await work();
  on = false;
  return { value, cpuAt: (t) => {
    let i = samples.findIndex((s) => s[0] >= t);
    if (i <= 0) return NaN;
    const [t1, c1] = samples[i - 1], [t2, c2] = samples[i];
    return (c1 + ((c2 - c1) * (t - t1)) / (t2 - t1)) / 1e6;
  } };
}

// Runs in the page: one showing, its marks relative to the call.
const PHASES = `
window.__phases = async (kind, pageSize) => {
  await window.__bench.hide();
  const q = (s) => document.querySelector(s);
  const rect = Element.prototype.getBoundingClientRect;
  let reads = 0, styleMs = 0, layoutMs = 0;
  // The first layout read of the showing (the table's own, as it fits its page) timed as the
  // style, then the layout, it brings up to date.
  Element.prototype.getBoundingClientRect = function () {
    if (reads++ > 0) return rect.call(this);
    const s = performance.now();
    getComputedStyle(this).getPropertyValue("color");
    const m = performance.now();
    const r = rect.call(this);
    styleMs = m - s;
    layoutMs = performance.now() - m;
    return r;
  };
  const marks = {};
  window.__marks = {};
  const t0 = performance.now();
  let endStyle = 0;
  try {
    window.velkTable.benchShow(kind, pageSize);
    await new Promise((resolve) => {
      if (q("tbody tr[data-row-id]")) return resolve();
      const wait = new MutationObserver(() => { if (q("tbody tr[data-row-id]")) { wait.disconnect(); resolve(); } });
      wait.observe(document.body, { subtree: true, childList: true });
    });
    marks.seen = performance.now() - t0;
    const s = performance.now();
    getComputedStyle(q("tbody tr[data-row-id] td")).getPropertyValue("color");
    endStyle = performance.now() - s;
    rect.call(document.body);
    void document.body.offsetHeight;
    marks.end = performance.now() - t0;
  } finally {
    Element.prototype.getBoundingClientRect = rect;
  }
  await new Promise((r) => setTimeout(r, 200));
  for (const [k, v] of Object.entries(window.__marks)) marks[k] = v - t0;
  window.__marks = undefined;
  return { ...marks, origin: performance.timeOrigin + t0, styleMs, layoutMs, endStyle,
    elements: document.getElementById("velk-table-root").getElementsByTagName("*").length,
    pageSize: Number(q('[data-slot="record-table-box"]')?.dataset.pageSize ?? pageSize) };
};`;

// Each fixture's table kept under its own name; a turn makes one of them the page's.
const STASH = (i) => `window.__fixtures = window.__fixtures ?? []; window.__fixtures[${i}] = window.velkTable; true`;
const USE_JS = `(i) => { const next = window.__fixtures[i]; if (window.velkTable !== next) { window.velkTable.unmount(); window.velkTable = next; return window.__bench.start().then(() => true); } return true; }`;

async function chromiumEngine(codes, css) {
  const browser = await launchChromium();
  const page = await chromiumHost(browser, codes.flatMap((code, i) => [code, STASH(i)]), css);
  await page.addScriptTag({ content: PHASES });
  return {
    name: "Chromium",
    call: (body, args) => page.evaluate(([b, a]) => new Function("a", `return (${b})`)(a), [body, args]),
    close: () => browser.close(),
  };
}

async function webkitEngine(codes) {
  const { app, call } = await benchWindow([...codes.flatMap((code, i) => [code, STASH(i)]), MEASURE, PHASES]);
  // The web process that runs the page: of the program's, the one that has worked the most.
  const mark = `\0HOME=${app.home.home}\0`;
  const ours = readdirSync("/proc").filter((p) => {
    try {
      return /^\d+$/.test(p) && readFileSync(`/proc/${p}/comm`, "utf8").startsWith("WebKitWebProc") && ("\0" + readFileSync(`/proc/${p}/environ`, "latin1")).includes(mark);
    } catch {
      return false;
    }
  });
  const pids = [ours.sort((a, b) => cpuNow([b]) - cpuNow([a]))[0]];
  return { name: "WebKitGTK", pids, call: (body, args) => call(body.replace(/\ba\[(\d)\]/g, "arguments[$1]"), args), close: () => app.stop() };
}

const FIXTURES = arg("fixtures", "-").split(",");
const codes = await Promise.all(FIXTURES.map((f) => (f === "-" ? bundleFixture() : readFileSync(f, "utf8"))));
const VARIANTS = FIXTURES.flatMap((f, i) => [{ name: path.basename(f), i, stripped: false }, ...(STRIP ? [{ name: `${path.basename(f)} stripped`, i, stripped: true }] : [])]);
const CSS = arg("css", null);
const css = CSS ? readFileSync(CSS, "utf8") : exportedCss();
// Each showing's spans, from its marks; medians of each span over the showings.
const spans = (x) => ({
  before: x["a-render"],
  render: x["b-render"] - x["a-render"],
  commit: x["a-layout"] - x["b-render"],
  layoutFx: x["b-layout"] - x["a-layout"],
  style: x.styleMs,
  layout: x.layoutMs,
  passive: x["b-passive"] - x["b-layout"],
  rest: x.seen - x["b-passive"],
  final: x.end - x.seen,
  finalStyle: x.endStyle,
  total: x.end,
  ...(x.cpu && {
    cpuRender: x.cpu["b-render"] - x.cpu["a-render"],
    cpuLayoutFx: x.cpu["b-layout"] - x.cpu["a-layout"],
    cpuTotal: x.cpu.end,
  }),
});
for (const which of ENGINES) {
  const engine = which === "webkit" ? await webkitEngine(codes) : await chromiumEngine(codes, css);
  try {
    if (STRIP) console.log("stripped rules:", await engine.call(`(${STRIP_JS})(a[0])`, [STRIP]));
    await engine.call("window.__bench.generate(a[0])", [N]);
    const got = VARIANTS.map(() => ({ table: [], floor: [] }));
    let pageSize = 10;
    for (let r = 0; r < REPS; r++) {
      // In turn, each round in another order, so that no fixture always follows the same one.
      const order = VARIANTS.map((_, v) => (v + r) % VARIANTS.length);
      for (const v of order) {
        const variant = VARIANTS[v];
        await engine.call(`(${USE_JS})(a[0])`, [variant.i]);
        if (STRIP) await engine.call("window.__sheets(a[0])", [variant.stripped]);
        for (const kind of ["table", "floor"]) {
          const run = () => engine.call("window.__phases(a[0], a[1])", [kind, pageSize]);
          const { value: t, cpuAt } = engine.pids ? await sampled(engine.pids, run) : { value: await run() };
          if (cpuAt) {
            const c0 = cpuAt(t.origin);
            t.cpu = {};
            for (const k of ["a-render", "b-render", "a-layout", "b-layout", "b-passive", "seen", "end"]) t.cpu[k] = cpuAt(t.origin + t[k]) - c0;
          }
          if (kind === "table") pageSize = t.pageSize;
          got[v][kind].push(t);
        }
      }
    }
    console.log(`${engine.name}, ${N} records, ${pageSize} rows, median of ${REPS} (ms)`);
    for (const [v, variant] of VARIANTS.entries()) {
      for (const kind of ["table", "floor"]) {
        const ys = got[v][kind].map(spans);
        const med = (k) => median(ys.map((y) => y[k] ?? NaN));
        console.log(
          `  ${variant.name.padEnd(22)} ${kind.padEnd(6)}` + Object.keys(ys[0]).map((k) => `${k} ${med(k).toFixed(1)}`).join("  ") +
            `  elements ${got[v][kind][0].elements}`,
        );
      }
      const ratio = (k) => median(got[v].table.map((t, r) => (spans(t)[k] ?? NaN) / (spans(got[v].floor[r])[k] ?? NaN)));
      console.log(`  ${variant.name.padEnd(22)} table/floor total ${ratio("total").toFixed(2)}` + (engine.pids ? `  cpu ${ratio("cpuTotal").toFixed(2)}` : ""));
    }
  } finally {
    await engine.close();
  }
}
