// Where the record table's time goes in Chromium: a CPU profile (CDP) of each benchmark step at one
// size, summed by function (self time and inclusive time), with the fixture built unminified.
// Usage: node bench/record-table/profile.mjs [--records 50000] [--kind table|floor] [--top 25]
// PROFILE_OUT=<prefix> keeps each step's CPU profile as <prefix>-<step>.cpuprofile.
import { writeFileSync } from "node:fs";

import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { arg } from "../support/export-site.mjs";

process.env.VELK_FIXTURE_MINIFY ??= "0";
const { bundleFixture } = await import("../../web/tests/record-table/fixture/bundle.mjs");
const { chromiumHost } = await import("./host-page.mjs");

const N = Number(arg("records", "50000"));
const KIND = arg("kind", "table");
const TOP = Number(arg("top", "25"));

function summarize(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const nameOf = (cf) => `${cf.functionName || "(anon)"}:${cf.lineNumber + 1}`;
  const perNode = new Map();
  profile.samples.forEach((id, i) => perNode.set(id, (perNode.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
  const self = new Map();
  const inclusive = new Map();
  for (const [id, us] of perNode) {
    const k = nameOf(byId.get(id).callFrame);
    self.set(k, (self.get(k) ?? 0) + us);
    const seen = new Set();
    for (let cur = id; cur !== undefined; cur = parent.get(cur)) {
      const key = nameOf(byId.get(cur).callFrame);
      if (!seen.has(key)) seen.add(key), inclusive.set(key, (inclusive.get(key) ?? 0) + us);
    }
  }
  const top = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, TOP).map(([k, us]) => `  ${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`).join("\n");
  return `top self time:\n${top(self)}\ntop inclusive time:\n${top(inclusive)}`;
}

const code = await bundleFixture();
const browser = await launchChromium();
try {
  const page = await chromiumHost(browser, [code]);
  await page.evaluate((n) => window.__bench.generate(n), N);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  const step = (name, args = []) => page.evaluate(([n, a]) => window.__bench[n](...a), [name, args]);
  // One unprofiled showing first, as the timing run's median sees a repeat.
  await step("hide");
  await step("first", [KIND, 21]);
  for (const name of ["hide", "first", "search", "page", "sort"]) {
    await cdp.send("Profiler.start");
    const got = await step(name, name === "first" ? [KIND, 21] : []);
    const { profile } = await cdp.send("Profiler.stop");
    if (name === "hide") continue;
    const ms = typeof got === "number" ? got : got.ms;
    console.log(`\n== ${KIND} ${name} at ${N}: ${ms.toFixed(0)} ms`);
    console.log(summarize(profile));
    if (process.env.PROFILE_OUT) writeFileSync(`${process.env.PROFILE_OUT}-${name}.cpuprofile`, JSON.stringify(profile));
  }
} finally {
  await browser.close();
}
