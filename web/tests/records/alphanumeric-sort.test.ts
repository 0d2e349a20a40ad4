import { createColumnHelper, createTable, getCoreRowModel, getSortedRowModel, sortingFns, type SortingState } from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { alphanumericSort } from "@/lib/records/table";

// The record table's alphanumeric order beside TanStack's own over the same values: the same
// order, both ways, for texts and numbers mixed as the lists hold them.
type Item = { id: string; value: unknown };
const VALUES: unknown[] = [
  "10", "9", "010", "1", "", null, undefined, 7, 70, 7.5, NaN, Infinity, -3, "-3", "a", "B", "b", "a1", "a01", "a10", "a2b", "a2",
  "INV-10", "inv-9", "INV-9a", "x 2", "x 10", "2x", "2", "02", "Ä", "ä1", "000123", "123", "12a3", "12a", "1e3", "1.5", "1.10",
];

function sorted(fn: "record" | "tanstack", desc: boolean): string[] {
  const helper = createColumnHelper<Item>();
  const data = VALUES.map((value, i) => ({ id: String(i), value }));
  const sorting: SortingState = [{ id: "value", desc }];
  const table = createTable<Item>({
    columns: [helper.accessor("value", { sortingFn: "alphanumeric" })],
    data,
    state: { sorting },
    onStateChange: () => {},
    renderFallbackValue: null,
    getRowId: (r) => r.id,
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
    sortingFns: fn === "record" ? { alphanumeric: alphanumericSort } : {},
  });
  return table.getSortedRowModel().rows.map((r) => r.id);
}

describe("the alphanumeric order", () => {
  it.each([false, true])("is TanStack's own (descending: %s)", (desc) => {
    expect(sorted("record", desc)).toEqual(sorted("tanstack", desc));
  });
  it("compares as TanStack does pair by pair", () => {
    const row = (value: unknown) => ({ getValue: () => value }) as never;
    for (const a of VALUES) for (const b of VALUES) expect(Math.sign(alphanumericSort(row(a), row(b), "value"))).toBe(Math.sign(sortingFns.alphanumeric(row(a), row(b), "value")));
  });
});
