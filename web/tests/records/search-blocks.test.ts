import { describe, expect, it } from "vitest";

import { buildGlobalFilter, type ColumnTypeConfig, type SearchRows } from "@/lib/records/search";

// The table search over a list of rows, whose texts are kept a block of rows at a time, beside
// the search of each row alone.
type Values = Record<string, unknown>;
const CONFIG: ColumnTypeConfig = { amount: "number", date: "date" };
const COLUMNS = ["party", "ref", "amount", "date"];

const rowsOf = (records: Values[]): SearchRows => ({
  list: records,
  at: (i) => ({ getValue: (id) => records[i][id], original: records[i] }),
});
const hitsOf = (hits: Uint8Array) => [...hits.keys()].filter((i) => hits[i] === 1);

function alone(records: Values[], needle: string): number[] {
  const search = buildGlobalFilter(CONFIG).recordSearch(COLUMNS);
  return records.flatMap((r, i) => (search.matches({ getValue: (id) => r[id], original: r }, needle) ? [i] : []));
}

const many = (n: number, at: Record<number, Values>) => Array.from({ length: n }, (_, i) => at[i] ?? { party: `Acme ${i % 7}`, ref: "INV", amount: 10 });

describe("the table search over a list of rows", () => {
  it.each([
    ["a word in some rows", [{ party: "Falcon" }, { party: "Acme" }, { ref: "falcon-2" }], "falcon"],
    ["a term at the very start and the very end", [{ party: "falcon x" }, { party: "y" }, { ref: "the falcon" }], "falcon"],
    ["a term across two rows is in neither", [{ party: "ab" }, { party: "cd" }], "bc"],
    ["a term holding the separator stays within a row", [{ party: "ab" }, { party: "cd", ref: "ef" }], "d\u0000e"],
    ["a term holding the separator does not run into the next row", [{ party: "ab" }, { party: "cd" }], "b\u0000c"],
    ["rows with nothing to search between", [{}, { party: "Falcon" }, { party: "" }, {}, { party: "falcon" }], "falcon"],
    ["a text longer when lowered, and the rows after it", [{ party: "İSTANBUL" }, { party: "Falcon" }, { party: "falcon İ" }], "falcon"],
    ["the lowered form of a longer text", [{ party: "İSTANBUL" }, { party: "istanbul" }], "i̇stanbul"],
    ["a final sigma lowered as in the row alone", [{ party: "ΟΔΟΣ" }, { party: "ΟΔΟΣ Α" }], "οδος"],
    ["a final sigma lowered as in the row alone, other form", [{ party: "ΟΔΟΣ" }, { party: "ΟΔΟΣΑ" }], "οδοσ"],
    ["an amount's grouped form", [{ amount: 1234.5 }, { amount: 99 }, { party: "1,234.50" }], "1,234.50"],
    ["a date's other form", [{ date: "2026-01-15" }, { date: "2026-02-15" }], "15/01"],
    ["rows past the first block", many(5000, { 2047: { party: "Falcon" }, 2048: { ref: "falcon" }, 4999: { party: "FALCON" } }), "falcon"],
  ])("%s: the rows each row alone says", (_name, records: Values[], needle) => {
    const search = buildGlobalFilter(CONFIG).recordSearch(COLUMNS);
    expect(hitsOf(search.find(rowsOf(records), needle))).toEqual(alone(records, needle));
  });

  // Columns whose values repeat down the rows are searched by their distinct values.
  const cycle = (n: number, values: Values[], at: Record<number, Values> = {}) => Array.from({ length: n }, (_, i) => at[i] ?? values[i % values.length]);
  it.each([
    ["a repeated word", cycle(3000, [{ party: "Falcon" }, { party: "Acme" }, { party: "Gulf" }]), "falcon"],
    ["a repeated text longer when lowered", cycle(3000, [{ party: "İSTANBUL" }, { party: "Falcon İ" }, { party: "istanbul" }]), "i̇stanbul"],
    ["a repeated final sigma", cycle(3000, [{ party: "ΟΔΟΣ", ref: "Α" }, { party: "ΟΔΟΣΑ" }]), "οδος"],
    ["a repeated date's other form", cycle(3000, [{ date: "2026-01-15" }, { date: "2026-02-15" }, { date: "" }]), "15/01"],
    ["a value first seen past the first block", cycle(5000, [{ party: "Acme" }, { party: "Gulf" }], { 4500: { party: "Falcon" } }), "falcon"],
    ["a term running from a repeated cell into the next", cycle(3000, [{ party: "ab", ref: "cd" }, { party: "ab" }, { ref: "cd" }]), "b\u0000c"],
    ["a repeated column beside a text", cycle(3000, [{ party: "Acme", ref: "Falcon 1" }, { party: "Falcon" }]), "falcon"],
  ])("%s: the rows each row alone says", (_name, records: Values[], needle) => {
    const search = buildGlobalFilter(CONFIG).recordSearch(COLUMNS);
    expect(hitsOf(search.find(rowsOf(records), needle))).toEqual(alone(records, needle));
  });

  it("a repeated column that stops repeating is still searched in every row", () => {
    const search = buildGlobalFilter(CONFIG).recordSearch(COLUMNS);
    const repeated = cycle(3000, [{ party: "Acme" }, { party: "Gulf" }]);
    expect(hitsOf(search.find(rowsOf(repeated), "falcon"))).toEqual([]);
    const unique = Array.from({ length: 6000 }, (_, i) => ({ party: `Party ${i}` }));
    expect(hitsOf(search.find(rowsOf(unique), "party 4999"))).toEqual([4999]);
    const few = unique.slice(0, 10).map((r, i) => (i === 3 ? { party: "Falcon" } : r));
    expect(hitsOf(search.find(rowsOf(few), "falcon"))).toEqual([3]);
  });

  it("a record replaced in its place is searched by its new values, the others by theirs", () => {
    const search = buildGlobalFilter(CONFIG).recordSearch(COLUMNS);
    const before = many(3000, { 10: { party: "Falcon" }, 2500: { party: "Old Falcon" } });
    expect(hitsOf(search.find(rowsOf(before), "falcon"))).toEqual([10, 2500]);
    const after = before.map((r, i) => (i === 2500 ? { party: "Acme" } : i === 2600 ? { ref: "falcon" } : r));
    expect(hitsOf(search.find(rowsOf(after), "falcon"))).toEqual([10, 2600]);
    const shorter = after.slice(0, 2550);
    expect(hitsOf(search.find(rowsOf(shorter), "falcon"))).toEqual([10]);
  });

  it("builds every text ahead, so that a search reads no value", () => {
    let reads = 0;
    const records = many(5000, { 3: { party: "Falcon", amount: 12.5 } });
    const rows: SearchRows = { list: records, at: (i) => ({ getValue: (id) => (reads++, records[i][id]), original: records[i] }) };
    const search = buildGlobalFilter(CONFIG).recordSearch(COLUMNS);
    while (search.prepareNext(rows));
    reads = 0;
    expect(hitsOf(search.find(rows, "falcon"))).toEqual([3]);
    expect(hitsOf(search.find(rows, "12.50"))).toEqual([3]);
    expect(reads).toBe(0);
  });
});
