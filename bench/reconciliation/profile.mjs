// Where the reconciliation page's time goes in Chromium: a CPU profile (CDP) of one step at one
// size, summed by function (self time), and the wall time of server answers seen on the socket.
// Usage: node bench/reconciliation/profile.mjs [--lines 20000] [--step open|month|search|manual] [--top 30]
// PROFILE_OUT=<file> keeps the CPU profile; TRACE_OUT=<file> the trace with the socket frames, to
// lay the main thread's tasks beside the answers.
import { connectedContext, OUT, requireExport, serveOut } from "../support/export-site.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { seed, signedInPage } from "./scenario.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i === -1 ? fallback : process.argv[i + 1];
};
const N = Number(arg("lines", "20000"));
const STEP = arg("step", "open");
const TOP = Number(arg("top", "30"));

requireExport();

// Durations of complete events on the busiest renderer thread, by name, counting only events
// not nested in another counted one of the same thread (so the figures add up to busy time).
function summarizeTrace(events) {
  const complete = events.filter((e) => e.ph === "X" && typeof e.dur === "number");
  const busy = new Map();
  for (const e of complete) if (e.name === "RunTask") busy.set(`${e.pid}:${e.tid}`, (busy.get(`${e.pid}:${e.tid}`) ?? 0) + e.dur);
  const [main] = [...busy].sort((a, b) => b[1] - a[1])[0] ?? [];
  if (!main) return;
  const mine = complete.filter((e) => `${e.pid}:${e.tid}` === main).sort((a, b) => a.ts - b.ts);
  const byName = new Map();
  // Children of RunTask: the first level below each task.
  let taskEnd = -1;
  let childEnd = -1;
  for (const e of mine) {
    if (e.name === "RunTask") { taskEnd = e.ts + e.dur; childEnd = -1; continue; }
    if (e.ts >= taskEnd || e.ts < childEnd) continue;
    childEnd = e.ts + e.dur;
    const key = e.name === "FunctionCall" || e.name === "EvaluateScript" ? `${e.name} ${(e.args?.data?.url ?? "").split("/").pop()}:${e.args?.data?.functionName ?? ""}` : e.name;
    byName.set(key, (byName.get(key) ?? 0) + e.dur);
  }
  console.log(`main thread busy ${(busy.get(main) / 1000).toFixed(0)} ms; by first-level event:`);
  for (const [k, us] of [...byName].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`);
}
const server = await startTestServer({ host: "127.0.0.1", port: 0 });
const site = await serveOut();
const browser = await launchChromium();
try {
  await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
  await seed(server, N);
  const context = await connectedContext(browser, server.wsUrl);
  const p = await signedInPage(context, site);
  // The steps before the one profiled run unprofiled, as the timing run does them.
  const order = ["open", "month", "search", "manual"];
  for (const s of order.slice(0, order.indexOf(STEP))) await p.evaluate(`window.__reco.${s}(0)`);
  if (STEP === "open") {
    // Warm once, so the profile shows a repeat opening as the timing run's median does.
    await p.evaluate("window.__reco.open()");
  }
  // The main thread's top-level tasks by kind (script, layout, style, socket messages) from a trace.
  await browser.startTracing(p, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8.execute", "blink"] });
  const cdp = await context.newCDPSession(p);
  const frames = [];
  cdp.on("Network.webSocketFrameReceived", (e) => frames.push({ t: e.timestamp, bytes: e.response.payloadData.length }));
  cdp.on("Network.webSocketFrameSent", (e) => frames.push({ t: e.timestamp, sent: e.response.payloadData.slice(0, 80) }));
  await cdp.send("Network.enable");
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  const t0 = (await cdp.send("Runtime.evaluate", { expression: "performance.timeOrigin + performance.now()", returnByValue: true })).result.value / 1000;
  const ms = await p.evaluate(`window.__reco.${STEP}(0)`);
  const { profile } = await cdp.send("Profiler.stop");
  const trace = JSON.parse((await browser.stopTracing()).toString());
  if (process.env.TRACE_OUT) (await import("node:fs")).writeFileSync(process.env.TRACE_OUT, JSON.stringify({ trace, frames }));
  summarizeTrace(trace.traceEvents ?? trace);
  console.log(`${STEP} at ${N} lines: ${ms.toFixed(0)} ms`);
  for (const f of frames) {
    // Frame times are monotonic seconds, not wall: shown relative to the first one.
    const rel = ((f.t - frames[0].t) * 1000).toFixed(0).padStart(6);
    console.log(`  ws ${rel} ms ${f.sent ? `sent ${f.sent}` : `received ${(f.bytes / 1024).toFixed(0)} KB`}`);
  }
  void t0;
  // With a source-mapped export (VELK_SOURCE_MAPS=1 next build) frames read as source names.
  const maps = new Map();
  const { existsSync, readFileSync } = await import("node:fs");
  const { SourceMapConsumer } = (await import("../../web/node_modules/source-map-js/source-map.js")).default;
  const nameOf = (cf) => {
    const file = cf.url.split("/").pop();
    if (!maps.has(file)) {
      const js = `${OUT}/_next/static/chunks/${file}`;
      const url = file && existsSync(js) ? /sourceMappingURL=(\S+)\s*$/.exec(readFileSync(js, "utf8"))?.[1] : null;
      const mapFile = url ? `${OUT}/_next/static/chunks/${url}` : null;
      maps.set(file, mapFile && existsSync(mapFile) ? new SourceMapConsumer(JSON.parse(readFileSync(mapFile, "utf8"))) : null);
    }
    const m = maps.get(file);
    const pos = m?.originalPositionFor({ line: cf.lineNumber + 1, column: cf.columnNumber });
    if (!pos?.source) return `${cf.functionName || "(anon)"} ${file}:${cf.lineNumber}:${cf.columnNumber}`;
    return `${pos.name ?? cf.functionName ?? "(anon)"} ${pos.source.replace(/^.*node_modules\//, "~/").replace(/^.*?\/(web\/)/, "")}:${pos.line}`;
  };
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const total = new Map();
  profile.samples.forEach((id, i) => total.set(id, (total.get(id) ?? 0) + (dt[i] ?? 0)));
  for (const [id, us] of total) {
    const n = byId.get(id);
    const cf = n.callFrame;
    self.set(nameOf(cf), (self.get(nameOf(cf)) ?? 0) + us);
  }
  // Inclusive time: each sample counts once for every distinct function on its stack.
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const inclusive = new Map();
  for (const [id, us] of total) {
    const seen = new Set();
    for (let cur = id; cur !== undefined; cur = parent.get(cur)) {
      const cf = byId.get(cur).callFrame;
      if (!cf.url) continue;
      const k = nameOf(cf);
      if (!seen.has(k)) seen.add(k), inclusive.set(k, (inclusive.get(k) ?? 0) + us);
    }
  }
  const sum = [...self.values()].reduce((a, b) => a + b, 0);
  console.log(`profiled ${(sum / 1000).toFixed(0)} ms; top self time:`);
  for (const [k, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, TOP)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`);
  console.log("top inclusive time (our code):");
  for (const [k, us] of [...inclusive].filter(([k]) => k.includes("[project]") || k.includes("~/")).sort((a, b) => b[1] - a[1]).slice(0, TOP)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`);
  if (process.env.PROFILE_OUT) (await import("node:fs")).writeFileSync(process.env.PROFILE_OUT, JSON.stringify(profile));
  await context.close();
} finally {
  await browser.close();
  site.close();
  await server.close();
}
