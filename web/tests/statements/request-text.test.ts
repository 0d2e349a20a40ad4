// The large parts of the statement commands written as JSON text away from the frame (the lines
// and the file's bytes, in workers) must make the same frame as writing it whole; the page reads
// single lines back out of the text; and the preview lists every line of its tab, drawing only
// the rows in view.
import { describe, expect, it } from "vitest";

import { writeByteList } from "@/lib/statements/byte-list";
import { StatementLines, writeLines } from "@/lib/statements/lines";
import { tabLines, visibleRows } from "@/lib/statements/display";
import { frameText, JsonText } from "@/lib/ws/frame";

describe("frameText", () => {
  const rows = [{ date: "2025-01-01T00:00:00.000Z", description: "A \"quoted\" café", debit: 1.5, credit: null }];

  it.each<[string, Record<string, unknown>]>([
    ["plain params", { rows, sourceFile: "jan.xlsx", client_id: "c1" }],
    ["an undefined member is left out", { year: undefined, force: null, client_id: "c1" }],
    ["no params", {}],
    ["nested values and dates", { meta: { periodFrom: new Date(Date.UTC(2025, 0, 1)), list: [1, [2]] }, client_id: "c1" }],
  ])("%s: the same text as writing the frame whole", (_, params) => {
    expect(frameText("id-1", "cmd", params)).toBe(JSON.stringify({ id: "id-1", command: "cmd", params }));
  });

  it("puts JSON text in as it is, in the member's place", () => {
    const params = { rows: new JsonText(JSON.stringify(rows)), sourceFile: "jan.xlsx", fileData: new JsonText("[80,75]"), client_id: "c1" };
    const text = frameText("id-2", "import_bank_statement", params);
    expect(text).toBe(JSON.stringify({ id: "id-2", command: "import_bank_statement", params: { rows, sourceFile: "jan.xlsx", fileData: [80, 75], client_id: "c1" } }));
    expect(Object.keys(JSON.parse(text).params)).toEqual(["rows", "sourceFile", "fileData", "client_id"]);
  });
});

describe("writeByteList", () => {
  it.each<[string, Uint8Array]>([
    ["empty file", new Uint8Array(0)],
    ["one byte", new Uint8Array([0])],
    ["every byte value", Uint8Array.from({ length: 256 }, (_, i) => i)],
    ["a longer file", Uint8Array.from({ length: 5000 }, (_, i) => (i * 37) % 256)],
  ])("%s: the list of the bytes as numbers", (_, data) => {
    expect(writeByteList(data)).toBe(JSON.stringify(Array.from(data)));
  });
});

describe("statement lines as text", () => {
  const line = (i: number, description: string) => ({
    date: "2025-01-01T00:00:00.000Z",
    valueDate: "2025-01-02T00:00:00.000Z",
    txnType: i % 2 ? ("Credit" as const) : ("Debit" as const),
    description,
    chequeNo: i % 3 ? null : String(i),
    debit: i % 2 ? null : i + 0.5,
    credit: i % 2 ? i : null,
    balance: null,
    txnCode: null,
  });

  it.each<[string, ReturnType<typeof line>[]]>([
    ["no lines", []],
    ["one line", [line(0, "ONE")]],
    ["commas, brackets, quotes and non-ASCII in the texts", [line(0, 'A, "B" [C]'), line(1, "café ☕ 𝄞"), line(2, "},{"), line(3, '"},{"date":"2025-01-01"}')]],
    ["many lines", Array.from({ length: 300 }, (_, i) => line(i, `LINE ${i}`))],
  ])("%s: the whole text as JSON writes it, and each line read back by index", (_, rows) => {
    const written = writeLines(rows);
    expect(written.text).toBe(JSON.stringify(rows));
    const lines = new StatementLines(written);
    expect(lines.length).toBe(rows.length);
    expect(lines.json.text).toBe(written.text);
    rows.forEach((r, i) => expect(lines.at(i)).toEqual(r));
    expect([lines.at(-1), lines.at(rows.length), lines.at(0.5)]).toEqual([undefined, undefined, undefined]);
  });
});

describe("the preview's lines", () => {
  const dups = new Set([1, 3]);

  it.each<["new" | "all" | "dup", number[]]>([
    ["all", [0, 1, 2, 3, 4]],
    ["new", [0, 2, 4]],
    ["dup", [1, 3]],
  ])("tab %s lists every line of it", (tab, want) => {
    expect(tabLines(5, dups, tab)).toEqual(want);
  });

  it("a tab of 20,000 lines lists all of them", () => {
    expect(tabLines(20_000, new Set(), "new").at(-1)).toBe(19_999);
  });

  it.each<[string, [number, number, number, number, number], { start: number; end: number }]>([
    ["the top", [20_000, 0, 320, 32, 5], { start: 0, end: 15 }],
    ["the middle", [20_000, 3200, 320, 32, 5], { start: 95, end: 115 }],
    ["the end", [20_000, 20_000 * 32 - 320, 320, 32, 5], { start: 19_985, end: 20_000 }],
    ["a short list", [3, 0, 320, 32, 5], { start: 0, end: 3 }],
    ["nothing", [0, 0, 320, 32, 5], { start: 0, end: 0 }],
  ])("the rows drawn at %s", (_name, [count, top, height, row, over], want) => {
    expect(visibleRows(count, top, height, row, over)).toEqual(want);
  });
});
