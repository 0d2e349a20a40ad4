// The record table beside a plain TanStack table of the same rows and columns (the floor), in
// Chromium and in the real window (WebKitGTK through WebDriver): first rows shown, one search
// input, a page change and a sort by amount, for 1,000, 10,000 and 50,000 payments.
// Usage: node bench/record-table/run.mjs [--sizes 1000,10000,50000] [--reps 3] [--warmup 3] [--engines chromium,webkit] [--fixture <file>] [--css <file>]
// --fixture times a fixture script saved earlier (from bundleFixture) in place of the one built now,
// so that a change can be timed before and after under the same conditions; --css gives Chromium
// that build's style sheet too (the real window takes its own from VELK_BINARY's export).
import { readFileSync } from "node:fs";

import { benchWindow } from "../support/page-call.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss } from "../../web/tests/record-table/fixture/bundle.mjs";
import { arg, median } from "../support/export-site.mjs";
import { chromiumHost, MEASURE } from "./host-page.mjs";
const SIZES = arg("sizes", "1000,10000,50000").split(",").map(Number);
const REPS = Number(arg("reps", "3"));
const WARMUP = Number(arg("warmup", "3"));
const ENGINES = arg("engines", "chromium,webkit").split(",");
const STEPS = ["first", "search", "page", "sort"];
// Each figure within this ratio of the floor's; from 10,000 to 50,000 records no faster than linear.
const TARGET = 1.5;
const GROWTH = 5;
// A figure with its mark: "x", or "*" when over its target.
const marked = (value, target, digits) => `${value.toFixed(digits)}${value > target ? "*" : "x"}`;

// One engine as three calls: install the page, generate rows, run one table kind.
async function chromiumEngine(code, css) {
  const browser = await launchChromium();
  const page = await chromiumHost(browser, [code], css);
  return {
    name: "Chromium",
    generate: (n) => page.evaluate((n) => window.__bench.generate(n), n),
    step: (name, args = []) => page.evaluate(([n, a]) => window.__bench[n](...a), [name, args]),
    close: () => browser.close(),
  };
}

async function webkitEngine(code) {
  const { app, call } = await benchWindow([code, MEASURE]);
  return {
    name: "WebKitGTK",
    generate: (n) => call("window.__bench.generate(arguments[0])", [n]),
    step: (name, args = []) => call(`window.__bench[arguments[0]](...arguments[1])`, [name, args]),
    close: () => app.stop(),
  };
}

// One showing of a table kind, timed step by step.
async function runKind(engine, kind, pageSize) {
  await engine.step("hide");
  const first = await engine.step("first", [kind, pageSize]);
  return {
    first: first.ms,
    pageSize: first.pageSize,
    search: await engine.step("search"),
    page: await engine.step("page"),
    sort: await engine.step("sort"),
  };
}

const fmt = (ms) => (ms < 10 ? ms.toFixed(1) : ms.toFixed(0)).padStart(7);

const FIXTURE = arg("fixture", null);
const code = FIXTURE ? readFileSync(FIXTURE, "utf8") : await bundleFixture();
const CSS = arg("css", null);
const css = CSS ? readFileSync(CSS, "utf8") : exportedCss();
const rows = [];
for (const which of ENGINES) {
  let engine;
  try {
    engine = which === "webkit" ? await webkitEngine(code) : await chromiumEngine(code, css);
    // Untimed rounds first, at the first size: both tables' code warmed up, so that no size's
    // figures depend on being measured first.
    await engine.generate(SIZES[0]);
    for (let r = 0; r < WARMUP; r++) for (const kind of ["table", "floor"]) await runKind(engine, kind, 21);
    for (const n of SIZES) {
      await engine.generate(n);
      const got = { table: [], floor: [] };
      let pageSize = 10;
      for (let r = 0; r < REPS; r++) {
        const t = await runKind(engine, "table", pageSize);
        pageSize = t.pageSize;
        got.table.push(t);
        got.floor.push(await runKind(engine, "floor", pageSize));
      }
      if (process.env.BENCH_RAW) console.log(engine.name, n, JSON.stringify(got));
      const row = { engine: engine.name, n, pageSize };
      for (const step of STEPS) {
        row[step] = { table: median(got.table.map((x) => x[step])), floor: median(got.floor.map((x) => x[step])) };
      }
      rows.push(row);
      process.stderr.write(`${engine.name} ${n} done\n`);
    }
  } catch (error) {
    process.stderr.write(`${which} stopped: ${error.stack ?? error}\n`);
    process.exitCode = 1;
  } finally {
    await engine?.close();
  }
}

console.log(`record table vs floor (plain TanStack table), median of ${REPS}, ms; ratio = table / floor, target <= ${TARGET}x (* over)`);
console.log(
  "engine      records  rows |" + STEPS.map((s) => `${s.padStart(22)} |`).join(""),
);
console.log("                          |" + STEPS.map(() => "  table   floor  ratio |").join(""));
for (const r of rows) {
  console.log(
    `${r.engine.padEnd(10)} ${String(r.n).padStart(8)} ${String(r.pageSize).padStart(5)} |` +
      STEPS.map((s) => `${fmt(r[s].table)} ${fmt(r[s].floor)} ${marked(r[s].table / r[s].floor, TARGET, 2).padStart(6)} |`).join(""),
  );
}
// Growth from 10,000 to 50,000 records (5x the rows): linear cost grows about 5x.
console.log(`growth 10k→50k, table; target <= ${GROWTH.toFixed(1)}x (* over)`);
for (const engine of new Set(rows.map((r) => r.engine))) {
  const a = rows.find((r) => r.engine === engine && r.n === 10000);
  const b = rows.find((r) => r.engine === engine && r.n === 50000);
  if (a && b) console.log(`${engine} growth 10k→50k (table): ` + STEPS.map((s) => `${s} ${marked(b[s].table / a[s].table, GROWTH, 1)}`).join(", "));
}
