// Random bytes and mutated real workbooks through the parser in a worker thread: each ends in a
// statement or an Error within seconds; none hangs the reader or escapes as another throw.
import { Worker } from "node:worker_threads";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundleParser } from "./node-parser.mjs";
import { sampleStatement, toBytes, withBlankRows, HEADER, PREAMBLE, SAMPLE_LINES, generatedLines } from "./fixtures.mjs";

type Answer = { id: number; ok: boolean; isError?: boolean; message?: string; lines?: number; ms: number };

const CASE_LIMIT_MS = 5_000;
let worker: Worker;
let nextId = 1;
const waiting = new Map<number, (a: Answer) => void>();

beforeAll(async () => {
  const parser = await bundleParser();
  worker = new Worker(fileURLToPath(new URL("./parse-worker-driver.mjs", import.meta.url)), { workerData: { parser } });
  await new Promise<void>((resolve, reject) => {
    worker.once("error", reject);
    worker.on("message", (m) => (m.ready ? resolve() : waiting.get(m.id)?.(m)));
  });
}, 60_000);
afterAll(() => worker?.terminate());

function parse(bytes: Uint8Array, name: string, limitMs = CASE_LIMIT_MS): Promise<Answer> {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`${name}: no answer within ${limitMs} ms`)), limitMs);
    waiting.set(id, (a) => (clearTimeout(t), waiting.delete(id), resolve(a)));
    worker.once("error", (e) => (clearTimeout(t), reject(e)));
    worker.postMessage({ id, bytes, name });
  });
}

// A small seeded generator, so a failing case can be found again.
function rng(seed: number) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const expectClean = (a: Answer, what: string) => {
  if (!a.ok) expect(a.isError, `${what}: ${a.message}`).toBe(true);
  expect(a.ms, what).toBeLessThan(CASE_LIMIT_MS);
};

describe("fuzz", () => {
  it("random bytes, some behind a zip or compound-file signature", async () => {
    const next = rng(18);
    const heads = [[], [0x50, 0x4b, 0x03, 0x04], [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1], [0x3c, 0x3f, 0x78, 0x6d, 0x6c]];
    for (let i = 0; i < 120; i++) {
      const head = heads[i % heads.length];
      const bytes = new Uint8Array(head.length + Math.floor(next() * 4096));
      bytes.set(head);
      for (let j = head.length; j < bytes.length; j++) bytes[j] = Math.floor(next() * 256);
      expectClean(await parse(bytes, `random-${i}.xlsx`), `random case ${i}`);
    }
  });

  it.each(["xlsx", "biff8"])("mutated %s workbooks", async (bookType) => {
    const next = rng(bookType === "xlsx" ? 5 : 101);
    const base = sampleStatement(bookType);
    let parsed = 0;
    for (let i = 0; i < 120; i++) {
      const bytes = base.slice();
      const kind = i % 3;
      if (kind === 0) for (let k = 0; k < 1 + Math.floor(next() * 16); k++) bytes[Math.floor(next() * bytes.length)] = Math.floor(next() * 256);
      const cut = kind === 1 ? bytes.slice(0, Math.floor(next() * bytes.length)) : bytes;
      const out = kind === 2 ? Uint8Array.from([...cut.slice(0, 200), ...cut.slice(200 + Math.floor(next() * 400))]) : cut;
      const a = await parse(out, `mutated-${i}.${bookType === "xlsx" ? "xlsx" : "xls"}`);
      expectClean(a, `${bookType} mutation ${i}`);
      if (a.ok) parsed++;
    }
    // Flipped bytes often fall outside the data the reader looks at.
    expect(parsed).toBeGreaterThan(0);
  });

  // A large .xls is read as its bare workbook stream, found by walking the compound file's
  // header, FAT and directory: damage there, or a file cut short, must end cleanly too.
  it("large biff8 workbooks with a damaged container or cut short", { timeout: 90_000 }, async () => {
    const next = rng(7);
    const base = sampleStatement("biff8", [...SAMPLE_LINES, ...generatedLines(300)]);
    const view = new DataView(base.buffer);
    const sector = (n: number) => (n + 1) * 512;
    const regions = [0, sector(view.getUint32(0x4c, true)), sector(view.getUint32(0x30, true))];
    let parsed = 0;
    for (let i = 0; i < 90; i++) {
      let bytes = base.slice();
      if (i % 3 === 2) bytes = bytes.slice(0, Math.floor(next() * bytes.length));
      else {
        for (let k = 0; k < 1 + Math.floor(next() * 8); k++) {
          bytes[regions[Math.floor(next() * regions.length)] + Math.floor(next() * 512)] = Math.floor(next() * 256);
        }
      }
      const a = await parse(bytes, `container-${i}.xls`);
      expectClean(a, `container damage ${i}`);
      if (a.ok) parsed++;
    }
    expect(parsed).toBeGreaterThan(0);
  });
});

describe("bad input", () => {
  it("stops at the blank row below the table of a sheet with 1,000,000 blank rows", async () => {
    const bytes = withBlankRows(toBytes([...PREAMBLE, HEADER, ...generatedLines(3)]), 1_000_000);
    const a = await parse(bytes, "blank-rows.xlsx", 40_000);
    expect(a, a.message).toMatchObject({ ok: true, lines: 3 });
  }, 90_000);

  // A damaged dimensions record (the sheet's declared range) is taken by the reader as it is.
  it("reads an .xls whose sheet declares 65,535 columns within seconds", async () => {
    const bytes = sampleStatement("biff8", generatedLines(1000));
    const view = new DataView(bytes.buffer);
    // DIMENSIONS (0x0200, 14 bytes): first row, row after the last, first column, column after the last.
    const at = bytes.findIndex((_, i) => i >= 512 && i + 16 <= bytes.length && view.getUint32(i, true) === 0x000e0200 && view.getUint16(i + 14, true) === HEADER.length);
    expect(at).toBeGreaterThan(0);
    view.setUint16(at + 14, 0xffff, true);
    const a = await parse(bytes, "wide.xls");
    expect(a, a.message).toMatchObject({ ok: true, lines: 1000 });
  });

  it("refuses a zip that says it unpacks to gigabytes before inflating it", async () => {
    const bytes = sampleStatement("xlsx");
    const view = new DataView(bytes.buffer);
    for (let i = bytes.length - 22; i > 0; i--) if (view.getUint32(i, true) === 0x02014b50) view.setUint32(i + 24, 0x7fffffff, true);
    const a = await parse(bytes, "bomb.xlsx");
    expect(a.ok).toBe(false);
    expect(a.message).toMatch(/^The workbook unpacks to \d+ MiB, more than a statement can hold$/);
    expect(a.ms).toBeLessThan(100);
  });

  it("refuses an HTML page whose tables nest thousands deep with its reason", async () => {
    const a = await parse(new TextEncoder().encode("<table><tr><td>".repeat(5000) + "x"), "deep.xls");
    expect([a.ok, a.message]).toEqual([false, "The page nests its elements more than 1000 deep: it cannot be read as a statement"]);
  });
});
