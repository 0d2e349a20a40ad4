// An old .xls is handed to the reader as its bare workbook stream: the stream must be the one the
// library's own container reader finds, the statement read from it the same, and any container
// this does not walk safely must give null (the reader then reads the whole file).
import * as XLSX from "@e965/xlsx";
import { describe, expect, it } from "vitest";

import { workbookStream } from "@/lib/statements/cfb-stream";
import { parseBankStatement } from "@/lib/statements/parse";

import { SAMPLE_LINES, generatedLines, sampleStatement } from "./fixtures.mjs";

// Large enough that the workbook stream lies in the file's sectors, not in the mini stream.
const large = () => sampleStatement("biff8", [...SAMPLE_LINES, ...generatedLines(300)]);
const u32 = (b: Uint8Array, at: number) => new DataView(b.buffer, b.byteOffset).getUint32(at, true);
const put32 = (b: Uint8Array, at: number, v: number) => new DataView(b.buffer, b.byteOffset).setUint32(at, v, true);

// Where the workbook's directory entry lies (in the first directory sector of a 512-byte file).
function workbookEntry(b: Uint8Array): number {
  const dir = (u32(b, 0x30) + 1) * 512;
  for (let e = dir; e < dir + 512; e += 128) {
    const name = String.fromCharCode(...Array.from({ length: 8 }, (_, k) => b[e + k * 2]));
    if (name === "Workbook") return e;
  }
  throw new Error("no workbook entry");
}
const fatEntry = (b: Uint8Array, n: number) => (u32(b, 0x4c + 4 * Math.floor(n / 128)) + 1) * 512 + (n % 128) * 4;

describe("workbookStream", () => {
  it("finds the stream the library's container reader finds", () => {
    const bytes = large();
    const theirs = XLSX.CFB.find(XLSX.CFB.read(bytes, { type: "array" }), "/Workbook")!.content as ArrayLike<number>;
    expect(workbookStream(bytes)).toEqual(Uint8Array.from(theirs));
  });

  it("a statement read from the stream is the statement read from the whole file", async () => {
    const bytes = large();
    const s = await parseBankStatement(bytes, "big.xls");
    expect(s.rows).toHaveLength(304);
    expect(s.rows[0]).toMatchObject({ description: "CHQ PAID ACME SUPPLIES", chequeNo: "123", debit: 1250.5 });
    expect(s.rows[303]).toMatchObject({ description: "LINE 299 RECEIPT FROM PARTY 299", credit: 100 + 299 + 0.99 });
    expect(s.periodTo).toBe("2025-01-31T00:00:00.000Z");
  });

  it.each<[string, () => Uint8Array]>([
    ["a small workbook (its stream in the mini stream)", () => sampleStatement("biff8")],
    ["an .xlsx", () => sampleStatement("xlsx")],
    ["the signature and nothing else", () => large().slice(0, 600)],
    ["an unknown sector size", () => { const b = large(); b[0x1e] = 10; return b; }],
    ["a workbook chain that loops on itself", () => {
      const b = large();
      const start = u32(b, workbookEntry(b) + 0x74);
      put32(b, fatEntry(b, start), start);
      return b;
    }],
    ["a workbook chain that leaves the file", () => {
      const b = large();
      put32(b, fatEntry(b, u32(b, workbookEntry(b) + 0x74)), 0x00ffffff);
      return b;
    }],
    ["a directory that starts outside the file", () => { const b = large(); put32(b, 0x30, 0x00ffffff); return b; }],
    ["a stream that does not open with a BIFF record", () => {
      const b = large();
      b[(u32(b, workbookEntry(b) + 0x74) + 1) * 512] = 0x3c;
      return b;
    }],
  ])("%s gives null", (_, make) => {
    expect(workbookStream(make())).toBeNull();
  });
});
