import {
  createColumnHelper,
  createTable,
  getCoreRowModel,
  getFacetedRowModel,
  getFilteredRowModel,
  type ColumnFiltersState,
  type Table,
} from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { buildGlobalFilter, columnValueFilter, type ColumnTypeConfig } from "@/lib/records/search";
import { getRecordFilteredRowModel } from "@/lib/records/table";

import { EMPTY_GRID_STATE } from "./grid-state";

// The record table's filtered rows beside TanStack's own model, over the same rows, search and
// column filters: the same rows, and the same facets for the column filter lists.
type Payment = { id: string; party: string; date: string; amount: number; status: string };

const data: Payment[] = [
  { id: "1", party: "Falcon Logistics", date: "2026-01-15", amount: 1234567.5, status: "PENDING" },
  { id: "2", party: "Acme Supplies", date: "2026-02-01", amount: 40, status: "COMPLETED" },
  { id: "3", party: "Falcon Freight", date: "2026-03-09", amount: 15.01, status: "PENDING" },
  { id: "4", party: "City Power", date: "2026-01-15", amount: 1500, status: "CANCELLED" },
  { id: "5", party: "Falconry Club", date: "", amount: 0, status: "COMPLETED" },
];

const helper = createColumnHelper<Payment>();
const columns = [
  helper.accessor("party", { filterFn: columnValueFilter }),
  helper.accessor("date", { filterFn: columnValueFilter }),
  helper.accessor("amount", {}),
  helper.accessor("status", { filterFn: columnValueFilter }),
];

function grid(model: "record" | "tanstack", config: ColumnTypeConfig = { date: "date", amount: "number" }) {
  const state = { ...EMPTY_GRID_STATE, columnFilters: [] as ColumnFiltersState };

  const table: Table<Payment> = createTable<Payment>({
    columns,
    data,
    state,
    onStateChange: () => {},
    renderFallbackValue: null,
    getRowId: (row) => row.id,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: model === "record" ? getRecordFilteredRowModel() : getFilteredRowModel(),
    getFacetedRowModel: getFacetedRowModel(),
    globalFilterFn: buildGlobalFilter(config),
  });
  return {
    table,
    set(globalFilter: string, columnFilters: ColumnFiltersState = state.columnFilters) {
      const next = { ...table.getState(), globalFilter, columnFilters };
      table.setOptions((o) => ({ ...o, state: next }));
      state.columnFilters = columnFilters;
      return {
        ids: table.getFilteredRowModel().rows.map((r) => r.id),
        facets: Object.fromEntries(["party", "date", "status"].map((c) => [c, table.getColumn(c)!.getFacetedRowModel().rows.map((r) => r.id)])),
      };
    },
  };
}

const ONLY_PENDING: ColumnFiltersState = [{ id: "status", value: ["PENDING"] }];

describe("the record table's filtered rows", () => {
  it.each([
    ["a term in one column", ["falcon"]],
    ["a longer term looks among the shorter one's rows", ["f", "fa", "falc", "falcon f"]],
    ["a shorter term after a longer one", ["falcon f", "falcon"]],
    ["a term that changes its start", ["falcon", "acme"]],
    ["a date in another form", ["15/01"]],
    ["an amount's grouped form", ["1,234,567.50", "1,5"]],
    ["a blank term, then a term, then blank again", ["  ", "power", ""]],
    ["a term that nothing holds", ["zzz", "zzzz"]],
  ])("%s gives TanStack's rows and facets", (_name, terms) => {
    for (const columnFilters of [[], ONLY_PENDING]) {
      const mine = grid("record");
      const theirs = grid("tanstack");
      for (const term of terms) expect(mine.set(term, columnFilters)).toEqual(theirs.set(term, columnFilters));
    }
  });

  it("keeps a row's verdicts right for the facets when a filter is added and the term grows", () => {
    const mine = grid("record");
    const theirs = grid("tanstack");
    for (const [term, filters] of [["fal", []], ["fal", ONLY_PENDING], ["falcon", ONLY_PENDING], ["falcon l", ONLY_PENDING], ["falcon l", []]] as const) {
      expect(mine.set(term, [...filters])).toEqual(theirs.set(term, [...filters]));
    }
  });

  it("searches again when a column's type changes under the same term", () => {
    const mine = grid("record", { date: "text" });
    expect(mine.set("15/01").ids).toEqual([]);
    mine.table.setOptions((o) => ({ ...o, globalFilterFn: buildGlobalFilter({ date: "date" }) }));
    expect(mine.table.getFilteredRowModel().rows.map((r) => r.id)).toEqual(["1", "4"]);
  });
});
