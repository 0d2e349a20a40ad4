// What a wide push costs the page's own socket: a push of 16.5 MB holding 5.5 million empty
// objects ("[{},{},...]"), taken by JSON.parse whole (before) or by the pass that counts its
// values and refuses it (after), beside a floor: the frame's own text and one search through it.
// Each runs in a process of its own, so its peak memory is its own.
//   node bench/push-relay/wide-frame.mjs [objects]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const OBJECTS = Number(process.argv[2] ?? 5_500_000);
const MB = 1e6;

if (process.argv[2] === "--run") {
  const [, , , how, objects, bounds] = process.argv;
  const { scanFrame, frameRefusal } = await import(bounds);
  const text = `{"event":"DATA_CHANGED","data":[${"{},".repeat(Number(objects) - 1)}{}]}`;
  // Flat in one piece, as a socket's message arrives.
  text.indexOf("\u0000");
  globalThis.gc();
  const heap0 = process.memoryUsage().heapUsed;
  const rss0 = process.memoryUsage().rss;
  const t0 = process.hrtime.bigint();
  let held;
  if (how === "floor") held = text.indexOf("\u0000");
  else if (how === "JSON.parse") held = JSON.parse(text);
  else held = frameRefusal(scanFrame(text));
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  const heap = process.memoryUsage().heapUsed - heap0;
  const peakRss = process.resourceUsage().maxRSS * 1024 - rss0;
  console.log(JSON.stringify({ how, bytes: text.length, ms, heap, peakRss, outcome: typeof held === "object" ? "built" : String(held) }));
  process.exit(0);
}

// The module as the page has it, without its types.
const ts = (await import(path.join(ROOT, "web/node_modules/typescript/lib/typescript.js"))).default;
const dir = mkdtempSync(path.join(tmpdir(), "wide-frame-"));
const bounds = path.join(dir, "frame-bounds.mjs");
const source = readFileSync(path.join(ROOT, "web/lib/ws/frame-bounds.ts"), "utf8");
writeFileSync(bounds, ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText);

const rows = [];
try {
  for (const how of ["floor", "JSON.parse", "scan"]) {
    const out = execFileSync(process.execPath, ["--expose-gc", "--max-old-space-size=8192", fileURLToPath(import.meta.url), "--run", how, String(OBJECTS), bounds], { encoding: "utf8" });
    rows.push(JSON.parse(out.trim().split("\n").pop()));
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
const bytes = rows[0].bytes;
console.log(`push of ${(bytes / MB).toFixed(1)} MB, ${OBJECTS} empty objects`);
console.log("how          time ms   heap held MB   peak RSS over start MB   text+peak / bytes   outcome");
for (const r of rows) {
  // The frame's own text is held whatever is done with it.
  const worst = bytes + Math.max(r.heap, r.peakRss);
  console.log(
    `${r.how.padEnd(12)} ${r.ms.toFixed(1).padStart(8)} ${(r.heap / MB).toFixed(1).padStart(14)} ${(r.peakRss / MB).toFixed(1).padStart(24)} ${(worst / bytes).toFixed(2).padStart(19)}   ${r.outcome}`,
  );
}
