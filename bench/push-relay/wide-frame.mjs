// What a wide push costs the page's own socket: a push of 16.5 MB holding 5.5 million empty
// objects ("[{},{},...]"), taken by JSON.parse whole (before) or by the pass that counts its
// values and refuses it (after), beside a floor: the frame's own text and one search through it.
// Beside it, the replies the bound still lets through past 200000 values, parsed whole: a year's
// records (some 25 characters a value) and the densest reply let through (12 a value).
// Each runs in a process of its own, so its peak memory is its own.
//   node bench/push-relay/wide-frame.mjs [megabytes]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const MB = 1e6;

// A payment as the server lists it, about 740 characters and 30 values.
const record = (i) =>
  JSON.stringify({
    id: i, year: 2026, slNo: String(i), pvNo: `PV-${i}`, date: "2026-03-14", payee: `Al Noor Building Materials ${i % 97}`,
    amount: 1234.5 + i, currency: "AED", paymentType: "CHEQUE", chequeNo: String(100000 + i), chequeDate: "2026-03-20",
    bankName: "Emirates NBD", accountNumber: "1012345678901", narration: `Invoice ${i} for cement and steel deliveries`,
    costCenter: "Dubai Warehouse", project: null, status: "APPROVED", realizedDate: null, bankReconciled: false,
    bankEntry: null, tallyStatus: "PENDING", voucherNumber: null, createdBy: "admin", createdAt: "2026-03-14T09:12:00Z",
    updatedBy: "clerk", updatedAt: "2026-03-15T11:40:00Z", remarks: "", documents: [{ path: `payments/${i}/voucher.pdf`, type: "VOUCHER" }],
  });

// Frames of about `bytes` characters each.
const FRAMES = {
  "wide push": (bytes) => `{"event":"DATA_CHANGED","data":[${"{},".repeat(Math.floor(bytes / 3) - 12)}{}]}`,
  "records reply": (bytes) => {
    const rows = [];
    for (let n = 0; n < bytes; ) {
      rows.push(record(rows.length));
      n += rows.at(-1).length + 1;
    }
    return `{"id":"r","status":"success","result":[${rows.join(",")}]}`;
  },
  // An object of one name holding an empty object: 25 characters and a comma for two values.
  "densest reply": (bytes) => `{"id":"r","status":"success","result":[${Array(Math.floor(bytes / 26)).fill('{"abcdefghijklmnopqr":{}}').join(",")}]}`,
};

if (process.argv[2] === "--run") {
  const [, , , frame, how, bytes, bounds] = process.argv;
  const { scanFrame, frameRefusal } = await import(bounds);
  const text = FRAMES[frame](Number(bytes));
  // Flat in one piece, as a socket's message arrives.
  text.indexOf("\u0000");
  globalThis.gc();
  const heap0 = process.memoryUsage().heapUsed;
  const rss0 = process.memoryUsage().rss;
  const t0 = process.hrtime.bigint();
  let held;
  if (how === "floor") held = text.indexOf("\u0000");
  else if (how === "JSON.parse") held = JSON.parse(text);
  else {
    const scan = scanFrame(text);
    held = `${scan.values} values: ${frameRefusal(scan, text.length, frame !== "wide push") ?? "read"}`;
  }
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  const heap = process.memoryUsage().heapUsed - heap0;
  const peakRss = process.resourceUsage().maxRSS * 1024 - rss0;
  console.log(JSON.stringify({ frame, how, bytes: text.length, ms, heap, peakRss, outcome: typeof held === "object" ? "built" : String(held) }));
  process.exit(0);
}

const BYTES = Number(process.argv[2] ?? 16.5) * MB;

// The module as the page has it, without its types.
const ts = (await import(path.join(ROOT, "web/node_modules/typescript/lib/typescript.js"))).default;
const dir = mkdtempSync(path.join(tmpdir(), "wide-frame-"));
const bounds = path.join(dir, "frame-bounds.mjs");
const source = readFileSync(path.join(ROOT, "web/lib/ws/frame-bounds.ts"), "utf8");
writeFileSync(bounds, ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText);

const rows = [];
try {
  for (const frame of Object.keys(FRAMES)) {
    for (const how of ["floor", "JSON.parse", "scan"]) {
      const args = ["--expose-gc", "--max-old-space-size=8192", fileURLToPath(import.meta.url), "--run", frame, how, String(BYTES), bounds];
      const out = execFileSync(process.execPath, args, { encoding: "utf8" });
      rows.push(JSON.parse(out.trim().split("\n").pop()));
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
console.log("frame             MB   how          time ms   heap held MB   peak RSS over start MB   text+peak / bytes   outcome");
for (const r of rows) {
  // The frame's own text is held whatever is done with it.
  const worst = r.bytes + Math.max(r.heap, r.peakRss);
  console.log(
    `${r.frame.padEnd(14)} ${(r.bytes / MB).toFixed(1).padStart(5)}   ${r.how.padEnd(12)} ${r.ms.toFixed(1).padStart(8)} ${(r.heap / MB).toFixed(1).padStart(14)} ${(r.peakRss / MB).toFixed(1).padStart(24)} ${(worst / r.bytes).toFixed(2).padStart(19)}   ${r.outcome}`,
  );
}
