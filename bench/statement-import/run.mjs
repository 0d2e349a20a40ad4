#!/usr/bin/env node
// Statement parsing: a generated 100,000-line .xlsx and a 20,000-line .xls, parsed by our worker
// in the real window (WebKitGTK, the import dialog), beside the same parser and library in Node
// (the floor) and in Chromium's worker. Prints lines per second, the longest stall of the page's
// main thread during the parse and the peak memory the parse added, beside the targets:
// at least 0.8x the Node rate, no main-thread task over 100 ms, memory under 5x the unzipped size.
// The window's time runs from the drop event to the summary on the screen (reading the file
// through the native side included).
// Then the import dialog of the exported pages in Chromium against the test server: a 20,000-line
// .xlsx chosen in its file input until the preview's lines show, with the longest task of the
// page's thread (and the longest WebSocket send the page's thread made itself: none, as the
// socket lives in a worker), beside the worker's parse of the same
// file in a bare page (the floor), --reps times each.
// Run: node bench/statement-import/run.mjs [xlsxLines] [xlsLines] [--window-only | --chromium-only] [--reps 3]
// (the real window needs scripts/build.sh; the dialog needs the web export, scripts/build-web.sh)
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { ORIGIN, dragFiles, startProgram } from "../../tests/e2e/harness.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { arg, median, requireExport, serveOut } from "../support/export-site.mjs";
import { dialogPage } from "./dialog.mjs";
import { largeStatement } from "../../web/tests/statements/fixtures.mjs";
import { bundleParser } from "../../web/tests/statements/node-parser.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const WEB_ROOT = path.join(HERE, "../../web");
const args = process.argv.slice(2);
// --window-only leaves Chromium out (quicker while working on the window).
const WINDOW_ONLY = args.includes("--window-only");
// --chromium-only leaves the real window out (it needs the native build).
const CHROMIUM_ONLY = args.includes("--chromium-only");
const REPS = Number(arg("reps", "3"));
const DIALOG_LINES = 20_000;
const [XLSX_LINES = 100_000, XLS_LINES = 20_000] = args.filter((a, i) => !a.startsWith("--") && args[i - 1] !== "--reps").map(Number);
const dir = mkdtempSync(path.join(os.tmpdir(), "velk-bench-statement-"));

const parser = await bundleParser();
const { checkZip } = await import(parser);
const files = [
  { label: `xlsx ${XLSX_LINES}`, file: path.join(dir, "big.xlsx"), bytes: largeStatement(XLSX_LINES, "xlsx") },
  { label: `xls ${XLS_LINES}`, file: path.join(dir, "big.xls"), bytes: largeStatement(XLS_LINES, "biff8") },
];
// The dialog's file, parsed in Chromium's worker too but not in the real window.
const dialogFile = { label: `xlsx ${DIALOG_LINES}`, file: path.join(dir, "dialog.xlsx"), bytes: largeStatement(DIALOG_LINES, "xlsx"), parses: [], sends: [], previews: [] };
for (const f of [...files, dialogFile]) {
  writeFileSync(f.file, f.bytes);
  f.unzipped = checkZip(f.bytes)?.unzipped ?? f.bytes.length;
}

// Peak resident memory of the processes whose command line (and environment) matches, sampled
// every 20 ms.
function rssOf(match) {
  let total = 0;
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      if (!match(readFileSync(`/proc/${pid}/cmdline`, "utf8"), () => readFileSync(`/proc/${pid}/environ`, "latin1"))) continue;
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0) * 1024;
    } catch {}
  }
  return total;
}
function sampler(match) {
  const base = rssOf(match);
  let peak = base;
  const t = setInterval(() => (peak = Math.max(peak, rssOf(match))), 20);
  return () => (clearInterval(t), peak - base);
}

// ---- Node (the floor) ----
// Run for each file just before the window reads it, so a machine whose load changes weighs on
// both alike.
const floor = (f) => JSON.parse(execFileSync(process.execPath, ["--expose-gc", path.join(HERE, "floor.mjs"), parser, f.file]).toString());

// ---- Chromium: the worker bundle in a bare page ----
if (!WINDOW_ONLY) await chromiumRuns();
async function chromiumRuns() {
const { build } = await import(pathToFileURL(path.join(WEB_ROOT, "node_modules/vite/dist/node/index.js")).href);
const workerOut = await build({
  configFile: false, logLevel: "silent", root: WEB_ROOT, resolve: { alias: { "@": WEB_ROOT } },
  build: { write: false, minify: true, lib: { entry: path.join(WEB_ROOT, "lib/statements/parse.worker.ts"), formats: ["iife"], name: "W", fileName: () => "w.js" } },
});
const workerCode = (Array.isArray(workerOut) ? workerOut[0] : workerOut).output[0].code;
const site = http.createServer((req, res) => {
  if (req.url === "/w.js") return res.writeHead(200, { "Content-Type": "text/javascript" }), res.end(workerCode);
  const f = [...files, dialogFile].find((x) => req.url === `/${path.basename(x.file)}`);
  if (f) return res.writeHead(200, { "Content-Type": "application/octet-stream" }), res.end(Buffer.from(f.bytes));
  res.writeHead(200, { "Content-Type": "text/html" }), res.end("<!doctype html><title>bench</title>");
});
await new Promise((r) => site.listen(0, "127.0.0.1", r));
const browser = await launchChromium();
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${site.address().port}/`);
// With `wsUrl`, the parsed lines are then sent as the duplicate check's request on a bare
// WebSocket to the test server, and that one send() timed: what the protocol's one text frame
// costs the thread that sends it, whatever the page around it does.
const workerParse = (name, wsUrl = null) => page.evaluate(async ({ name, wsUrl }) => {
    const bytes = await (await fetch(`/${name}`)).arrayBuffer();
    let last = performance.now(), gap = 0;
    const tick = setInterval(() => { const n = performance.now(); gap = Math.max(gap, n - last); last = n; }, 10);
    const t0 = performance.now();
    const reply = await new Promise((resolve) => {
      const w = new Worker("/w.js");
      w.onmessage = (e) => (w.terminate(), resolve(e.data));
      w.postMessage({ bytes, name }, [bytes]);
    });
    const ms = performance.now() - t0;
    clearInterval(tick);
    let send;
    if (wsUrl && reply.ok) {
      const ws = new WebSocket(wsUrl);
      await new Promise((resolve, reject) => ((ws.onopen = resolve), (ws.onerror = reject)));
      const frame = `{"id":"${crypto.randomUUID()}","command":"preview_bank_statement_import","params":{"rows":${reply.text}}}`;
      const s0 = performance.now();
      ws.send(frame);
      send = performance.now() - s0;
      await new Promise((resolve) => ((ws.onmessage = resolve), setTimeout(resolve, 30000)));
      ws.close();
    }
    return { lines: reply.ok ? reply.ends.length : reply.message, ms, gap: Math.max(0, gap - 10), send };
  }, { name, wsUrl });
for (const f of files) {
  const stop = sampler((c) => c.includes("chromium") && c.includes("--type=renderer"));
  f.chromium = await workerParse(path.basename(f.file));
  f.chromium.peakBytes = stop();
}
// The dialog, its runs alternating with the worker's parse of the same file, so a machine whose
// load changes weighs on both alike.
requireExport();
const server = await startTestServer({ host: "127.0.0.1", port: 0 });
const exported = await serveOut();
try {
  await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
  const d = await dialogPage(browser, server, exported);
  // One run unmeasured: the first loads the reader's code into the page.
  await d.run("statement.xlsx", dialogFile.bytes);
  for (let r = 0; r < REPS; r++) {
    const bare = await workerParse(path.basename(dialogFile.file), server.wsUrl);
    dialogFile.parses.push(bare.ms);
    dialogFile.sends.push(bare.send);
    dialogFile.previews.push(await d.run("statement.xlsx", dialogFile.bytes));
  }
  await d.close();
} finally {
  exported.close();
  await server.close();
}
await browser.close();
site.close();
}

// ---- the real window: the file dropped on the import dialog, checked and imported ----
// The page's longest gap between 10 ms ticks is read per phase: the parse (drop to summary), the
// duplicate check (summary to its badges) and the import (click to the toast).
const PHASE_WATCH = `window.__gap = 0; window.__phases = {}; let last = performance.now();
  window.__tick = setInterval(() => { const n = performance.now(); window.__gap = Math.max(window.__gap, n - last); last = n; }, 10);
  const mark = (name) => { if (window.__phases[name]) return; window.__phases[name] = { at: performance.now(), gap: window.__gap }; window.__gap = 0; };
  window.__mark = mark;
  window.__VELK__.listen("velk://drag-drop", () => { window.__gap = 0; mark("drop"); });
  new MutationObserver(() => {
    const t = document.body.innerText;
    if (t.includes("statement lines found")) mark("parsed");
    if (/\\d+ duplicates/.test(t)) mark("checked");
    if (t.includes("Imported ")) mark("imported");
    const failed = document.querySelector('[data-testid="statement-import-error"], [data-sonner-toast][data-type="error"]');
    if (failed) window.__failed ??= failed.textContent;
  }).observe(document.body, { subtree: true, childList: true, characterData: true });`;

if (!CHROMIUM_ONLY) await windowRuns();
async function windowRuns() {
const app = await startProgram();
try {
  const { session, server } = app;
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  await session.navigate(`${ORIGIN}/login`);
  await session.waitFor(async () => new URL(await session.url()).pathname === "/login", "login", 40000);
  await session.type("#pin", "1234");
  await session.clickButton("Sign In");
  await session.waitFor(async () => new URL(await session.url()).pathname === "/dashboard", "dashboard", 20000);
  for (const f of files) {
    f.node = floor(f);
    // A fresh page for each file, so one file's import does not weigh on the next.
    await session.navigate(`${ORIGIN}/bank-reconciliation`);
    // The button takes clicks once the page has settled.
    await session.waitFor(() => session.clickButton("Import statement").then(() => true, () => false), "the import button", 30000);
    await session.find('[data-testid="statement-file-input"]');
    await session.execute(PHASE_WATCH);
    // Only this program's web processes, known by its home: others may run on the machine.
    const home = `\0HOME=${app.home.home}\0`;
    const stop = sampler((c, env) => c.includes("WebKitWebProcess") && `\0${env()}`.includes(home));
    await dragFiles(app.display.display, [f.file]);
    // A step that fails (or never ends) ends the file's run with what the page said.
    const phase = async (name, ms) => {
      const r = await session
        .waitFor(() => session.execute(`return window.__phases[${JSON.stringify(name)}] ?? (window.__failed ? { failed: window.__failed } : null)`), name, ms)
        .catch((err) => ({ failed: `no ${name} within ${ms / 1000} s` }));
      if (r.failed) throw new Error(`${name}: ${r.failed}`);
      return r;
    };
    const stall = (x) => Math.max(0, x.gap - 10);
    f.window = { lines: f.node.lines };
    try {
      const drop = await phase("drop", 30000);
      const parsed = await phase("parsed", 300000);
      Object.assign(f.window, { ms: parsed.at - drop.at, gap: stall(parsed), peakBytes: stop() });
      const checked = await phase("checked", 300000);
      Object.assign(f.window, { checkMs: checked.at - parsed.at, checkGap: stall(checked) });
      // Clicked from inside the page, so the driver never waits on a busy page.
      await session.execute(`setTimeout(() => { window.__gap = 0; window.__mark("click");
        [...document.querySelectorAll("button")].find((b) => /^Import \\d/.test(b.textContent ?? "")).click(); }, 0)`);
      const click = await phase("click", 60000);
      const imported = await phase("imported", 300000);
      Object.assign(f.window, { importMs: imported.at - click.at, importGap: stall(imported) });
    } catch (err) {
      f.window.failed = err.message;
      stop();
    }
    await session.execute("clearInterval(window.__tick);");
  }
} finally {
  await app.stop().catch(() => {});
}
}
// A file the window never reached still gets its floor.
for (const f of files) f.node ??= floor(f);
rmSync(dir, { recursive: true, force: true });
const mib = (b) => (b / 1048576).toFixed(0);
const rate = (x) => (x.lines / x.ms) * 1000;
const rows = [["file (unzipped)", "where", "lines/s", "x Node", "stall ms", "peak MiB", "x unzipped"]];
for (const f of files) {
  for (const [where, x] of [["Node (floor)", f.node], ["Chromium worker", f.chromium], ["real window", f.window]]) {
    if (!x) continue;
    if (x.ms === undefined) {
      rows.push([`${f.label} (${mib(f.unzipped)} MiB)`, where, "-", "-", "-", "-", "-"]);
      continue;
    }
    rows.push([`${f.label} (${mib(f.unzipped)} MiB)`, where, rate(x).toFixed(0), (rate(x) / rate(f.node)).toFixed(2), x.gap === undefined ? "-" : x.gap.toFixed(0), mib(x.peakBytes), (x.peakBytes / f.unzipped).toFixed(1)]);
  }
}
const table = (rows) => {
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => String(r[i]).length)));
  for (const r of rows) console.log(r.map((c, i) => String(c).padEnd(widths[i])).join("  "));
};
table(rows);
console.log("");
const steps = [["file", "real window step", "ms", "stall ms"]];
for (const f of files) {
  const w = f.window;
  if (!w) continue;
  const fig = (v) => (v === undefined ? "-" : v.toFixed(0));
  steps.push([f.label, "duplicate check", fig(w.checkMs), fig(w.checkGap)]);
  steps.push([f.label, "import", fig(w.importMs), fig(w.importGap)]);
}
table(steps);
for (const f of files) if (f.window?.failed) console.log(`${f.label}: the real window stopped at ${f.window.failed}`);
console.log("targets: real window >= 0.80x Node lines/s; main-thread stall < 100 ms; peak memory < 5x unzipped size");
if (dialogFile.previews.length > 0) {
  const p = dialogFile.previews;
  const runs = (xs) => `${xs.map((x) => x.toFixed(0)).join(" ")} (median ${median(xs).toFixed(0)})`;
  console.log("");
  table([
    ["file", "Chromium, test server", "ms of each run"],
    [dialogFile.label, "chosen to preview shown", runs(p.map((x) => x.ms))],
    [dialogFile.label, "worker parse (floor)", runs(dialogFile.parses)],
    [dialogFile.label, "longest page task", runs(p.map((x) => x.longest))],
    [dialogFile.label, "longest send on page thread", runs(p.map((x) => x.send))],
    // What the one send would cost the page's thread: the reason the socket is in a worker.
    [dialogFile.label, "one send, bare page", runs(dialogFile.sends)],
  ]);
  console.log(`load average ${os.loadavg().map((x) => x.toFixed(1)).join(" ")} on ${os.cpus().length} cores; target: longest page task < 200 ms`);
}
