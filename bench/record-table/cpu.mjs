// The main thread's CPU time (thread clock, so less swayed by a busy machine than wall time) of
// each benchmark step in Chromium, table beside floor, from a trace of each step.
// Usage: node bench/record-table/cpu.mjs [--records 1000] [--reps 7] [--steps first,search,page,sort] [--fixture <file>] [--css <file>]
// --fixture times a fixture script saved earlier, and --css that build's style sheet, as run.mjs does.
import { readFileSync } from "node:fs";

import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss } from "../../web/tests/record-table/fixture/bundle.mjs";
import { arg, median } from "../support/export-site.mjs";
import { chromiumHost } from "./host-page.mjs";

const N = Number(arg("records", "1000"));
const REPS = Number(arg("reps", "7"));
const STEPS = arg("steps", "first,search,page,sort").split(",");

const FIXTURE = arg("fixture", null);
const CSS = arg("css", null);
const [code, css] = [FIXTURE ? readFileSync(FIXTURE, "utf8") : await bundleFixture(), CSS ? readFileSync(CSS, "utf8") : exportedCss()];
const browser = await launchChromium();
const page = await chromiumHost(browser, [code], css);
await page.evaluate((n) => window.__bench.generate(n), N);
const step = (name, args = []) => page.evaluate(([n, a]) => window.__bench[n](...a), [name, args]);

// CPU milliseconds of the renderer's main thread in the timed span (between the step's marks):
// the thread time of its top-level tasks, the part of a task that began before the span left out.
function mainThreadCpu(events) {
  const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  const mark = (name) => events.find((e) => e.name === name && e.pid === main?.pid)?.ts;
  const start = mark("bench-step-start");
  const end = mark("bench-step-end");
  let us = 0;
  for (const e of events) {
    if (e.pid !== main?.pid || e.tid !== main?.tid || e.ph !== "X" || e.name !== "RunTask" || !e.tdur) continue;
    if (e.ts + e.dur < start || e.ts > end) continue;
    // A task cut by the span counts the cut share of its thread time.
    const inside = Math.min(end, e.ts + e.dur) - Math.max(start, e.ts);
    us += e.dur > 0 ? (e.tdur * inside) / e.dur : 0;
  }
  // Where it went: style, layout, paint and script events of the thread inside the span.
  for (const e of events) {
    if (e.pid !== main?.pid || e.tid !== main?.tid || e.ph !== "X" || !e.tdur || e.ts < start || e.ts > end) continue;
    if (["UpdateLayoutTree", "Layout", "Paint", "PrePaint", "Layerize", "FunctionCall", "EvaluateScript", "V8.GC_SCAVENGER", "MinorGC", "MajorGC", "HitTest", "ParseHTML", "TimerFire", "EventDispatch", "RunMicrotasks", "v8.callFunction", "UpdateLayer", "CompositeLayers", "Commit"].includes(e.name)) {
      breakdown.set(e.name, (breakdown.get(e.name) ?? 0) + e.tdur / 1000);
    }
  }
  return us / 1000;
}
let breakdown = new Map();

async function traced(name, args) {
  await browser.startTracing(page, { categories: ["toplevel", "blink.user_timing", "devtools.timeline", "disabled-by-default-devtools.timeline"] });
  const got = await step(name, args);
  breakdown = new Map();
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const cpu = mainThreadCpu(trace.traceEvents ?? trace);
  if (process.env.BREAKDOWN) console.log(name, [...breakdown].map(([k, v]) => `${k} ${v.toFixed(1)}`).join(", "));
  return { wall: typeof got === "number" ? got : got.ms, cpu };
}

const got = { table: {}, floor: {} };
for (let r = 0; r < REPS; r++) {
  for (const kind of ["table", "floor"]) {
    await step("hide");
    for (const s of ["first", "search", "page", "sort"]) {
      const m = STEPS.includes(s) ? await traced(s, s === "first" ? [kind, 21] : []) : { wall: await step(s, s === "first" ? [kind, 21] : []) };
      (got[kind][s] ??= []).push(m);
    }
  }
}
await browser.close();
console.log(`Chromium ${N} records, median of ${REPS}: main-thread CPU ms in the timed span (wall ms)`);
for (const s of STEPS) {
  const t = got.table[s], f = got.floor[s];
  const tc = median(t.map((x) => x.cpu)), fc = median(f.map((x) => x.cpu));
  console.log(`${s.padEnd(7)} table ${tc.toFixed(1).padStart(7)} (${median(t.map((x) => x.wall)).toFixed(0)})  floor ${fc.toFixed(1).padStart(7)} (${median(f.map((x) => x.wall)).toFixed(0)})  ratio ${(tc / fc).toFixed(2)}`);
}
