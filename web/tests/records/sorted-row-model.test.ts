import { createColumnHelper, createTable, getCoreRowModel, getSortedRowModel, type SortingState, type Table } from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { alphanumericSort, getRecordSortedRowModel } from "@/lib/records/table";

// The record table's sorted rows beside TanStack's own model, over the same rows and sorts.
type Payment = { id: string; party?: string; amount?: number; pvNo: string; ref?: string };

const data: Payment[] = [
  { id: "1", party: "Falcon", amount: 1500, pvNo: "PV-10", ref: "b" },
  { id: "2", party: "Acme", amount: 40, pvNo: "PV-9" },
  { id: "3", party: "falcon", amount: 1500, pvNo: "PV-100", ref: "a" },
  { id: "4", amount: undefined, pvNo: "PV-2", ref: "c" },
  { id: "5", party: "City", amount: 15.01, pvNo: "pv-2" },
  { id: "6", party: "Acme", amount: 40, pvNo: "PV-1" },
];

const helper = createColumnHelper<Payment>();
const columns = [
  helper.accessor("party", { sortUndefined: "last" }),
  helper.accessor("amount", { sortUndefined: 1 }),
  helper.accessor("pvNo", { sortingFn: "alphanumeric" }),
  helper.accessor("ref", { invertSorting: true, sortUndefined: -1 }),
];

function sortedIds(model: "record" | "tanstack", sorting: SortingState): string[] {
  const state = {
    sorting,
    columnPinning: {}, columnVisibility: {}, columnOrder: [], globalFilter: "", columnFilters: [], rowSelection: {}, expanded: {}, grouping: [], columnSizing: {},
    columnSizingInfo: { startOffset: null, startSize: null, deltaOffset: null, deltaPercentage: null, isResizingColumn: false as const, columnSizingStart: [] },
    rowPinning: { top: [], bottom: [] },
    pagination: { pageIndex: 0, pageSize: 10 },
  };
  const table: Table<Payment> = createTable<Payment>({
    columns,
    data,
    state,
    onStateChange: () => {},
    renderFallbackValue: null,
    getRowId: (row) => row.id,
    sortingFns: { alphanumeric: alphanumericSort },
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: model === "record" ? getRecordSortedRowModel() : getSortedRowModel(),
  });
  return table.getSortedRowModel().rows.map((r) => r.id);
}

describe("the record table's sorted rows", () => {
  it.each<[string, SortingState]>([
    ["no sort keeps the data's order", []],
    ["texts, ties in the data's order", [{ id: "party", desc: false }]],
    ["texts descending, missing values still last", [{ id: "party", desc: true }]],
    ["numbers with a missing value sorted as the larger", [{ id: "amount", desc: false }]],
    ["numbers descending", [{ id: "amount", desc: true }]],
    ["texts with numbers by the numbers' values", [{ id: "pvNo", desc: false }]],
    ["an inverted column, missing values first", [{ id: "ref", desc: false }]],
    ["two sorts: ties of the first ordered by the second", [{ id: "amount", desc: true }, { id: "pvNo", desc: false }]],
    ["a sort of a column that does not exist is passed over", [{ id: "nothing", desc: false }, { id: "party", desc: false }]],
  ])("%s, as TanStack sorts", (_name, sorting) => {
    expect(sortedIds("record", sorting)).toEqual(sortedIds("tanstack", sorting));
  });
});
