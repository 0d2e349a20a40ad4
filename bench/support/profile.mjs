// What the profilers share: a CPU profile and a trace of one in-page step through CDP, the main
// thread's top-level tasks by kind, and the profile summed by function (self and inclusive), read
// through the export's source maps when it has them (VELK_SOURCE_MAPS=1 next build).
// PROFILE_OUT=<file> keeps the CPU profile; TRACE_OUT=<file> the trace with the socket frames.
// NO_FRAMES=1 leaves the socket frames out (their payloads are copied to the profiler, which
// slows a page receiving a large answer); NO_PROFILE=1 takes the trace alone; TRACE_CATEGORIES
// (comma-separated) replaces the trace's categories.
import { existsSync, readFileSync, writeFileSync } from "node:fs";

import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { arg, OUT, requireExport, serveOut } from "./export-site.mjs";

/** Runs `body` with a test server (an administrator signed up), the export served and Chromium. */
export async function withSite(body) {
  requireExport();
  const server = await startTestServer({ host: "127.0.0.1", port: 0 });
  const site = await serveOut();
  const browser = await launchChromium();
  try {
    await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
    await body({ server, site, browser });
  } finally {
    await browser.close();
    site.close();
    await server.close();
  }
}

// Durations of complete events on the busiest renderer thread, by name, counting only events
// not nested in another counted one of the same thread (so the figures add up to busy time).
export function summarizeTrace(events) {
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

/**
 * Runs `step` (in Node; it drives the page and answers its time in ms) under a CPU profile and a
 * trace of page `p`, prints both and the socket frames seen meanwhile, and answers the time.
 */
export async function profileStep(browser, context, p, step, { top = Number(arg("top", "30")) } = {}) {
  await browser.startTracing(p, { categories: (process.env.TRACE_CATEGORIES ?? "devtools.timeline,disabled-by-default-devtools.timeline,v8.execute,blink,blink.user_timing").split(",") });
  const cdp = await context.newCDPSession(p);
  const frames = [];
  cdp.on("Network.webSocketFrameReceived", (e) => frames.push({ t: e.timestamp, bytes: e.response.payloadData.length, head: e.response.payloadData.slice(0, 60) }));
  cdp.on("Network.webSocketFrameSent", (e) => frames.push({ t: e.timestamp, sent: e.response.payloadData.slice(0, 80) }));
  if (!process.env.NO_FRAMES) await cdp.send("Network.enable");
  const sampled = !process.env.NO_PROFILE;
  if (sampled) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  const ms = await step();
  const { profile } = sampled ? await cdp.send("Profiler.stop") : {};
  const trace = JSON.parse((await browser.stopTracing()).toString());
  await cdp.detach();
  if (process.env.TRACE_OUT) writeFileSync(process.env.TRACE_OUT, JSON.stringify({ trace, frames }));
  if (process.env.PROFILE_OUT && profile) writeFileSync(process.env.PROFILE_OUT, JSON.stringify(profile));
  summarizeTrace(trace.traceEvents ?? trace);
  for (const f of frames) {
    // Frame times are monotonic seconds, not wall: shown relative to the first one.
    const rel = ((f.t - frames[0].t) * 1000).toFixed(0).padStart(6);
    console.log(`  ws ${rel} ms ${f.sent ? `sent ${f.sent}` : `received ${(f.bytes / 1024).toFixed(0)} KB ${f.head}`}`);
  }
  if (profile) await summarizeProfile(profile, top);
  return ms;
}

export async function summarizeProfile(profile, top) {
  const maps = new Map();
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
    const k = nameOf(byId.get(id).callFrame);
    self.set(k, (self.get(k) ?? 0) + us);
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
  for (const [k, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`);
  console.log("top inclusive time (our code):");
  for (const [k, us] of [...inclusive].filter(([k]) => k.includes("[project]") || k.includes("~/")).sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`);
}
