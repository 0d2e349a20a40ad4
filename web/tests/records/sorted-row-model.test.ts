import { createColumnHelper, createTable, getCoreRowModel, getSortedRowModel, type SortingState, type Table } from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { alphanumericSort, getRecordCoreRowModel, getRecordSortedRowModel } from "@/lib/records/table";

import { EMPTY_GRID_STATE } from "./grid-state";

// The record table's sorted rows beside TanStack's own model, over the same rows and sorts. More
// than ten rows: TanStack picks a column's order from the rows after the first ten.
type Payment = { id: string; party?: string; amount?: number; pvNo: string; ref?: string; when?: Date; code: string; mixed?: unknown; early: string };

const PARTIES = ["Falcon", "acme", "falcon", undefined, "City", "Acme", "Älpha", "zeta"];
const data: Payment[] = Array.from({ length: 16 }, (_, i) => ({
  id: String(i + 1),
  party: PARTIES[(i * 3) % PARTIES.length],
  amount: i % 5 === 3 ? undefined : [1500, 40, 15.01, 40, 7][i % 5] * (1 + (i % 3)),
  pvNo: ["PV-10", "PV-9", "pv-100", "PV-2", "PV-1", "PV-02"][i % 6],
  ref: i % 4 === 0 ? undefined : ["b", "a", "c"][i % 3],
  when: i % 7 === 0 ? undefined : new Date(2026, i % 4, 1 + (i % 3)),
  code: ["x", "Y", "y", "X"][i % 4],
  mixed: [3, "3", null, "b", 10, undefined, NaN][i % 7],
  // Numbered texts in the first ten rows only: TanStack orders them as plain text.
  early: i < 10 ? ["a9", "a10", "a2"][i % 3] : "b",
}));

const helper = createColumnHelper<Payment>();
const columns = [
  helper.accessor("party", { sortUndefined: "last" }),
  helper.accessor("amount", {}),
  helper.accessor("pvNo", {}),
  helper.accessor("ref", { invertSorting: true, sortUndefined: -1 }),
  helper.accessor("when", {}),
  helper.accessor("code", { sortingFn: "textCaseSensitive" }),
  helper.accessor((r) => r.pvNo, { id: "pvAlnum", sortingFn: "alphanumeric" }),
  helper.accessor("mixed", { sortingFn: "text", sortUndefined: false }),
  helper.accessor((r) => r.party?.length, { id: "own", sortingFn: (a, b) => Number(a.original.id) % 3 - Number(b.original.id) % 3 }),
  helper.accessor("early", {}),
  helper.display({ id: "display" }),
];

function sortedIds(model: "record" | "tanstack", sorting: SortingState): string[] {
  const state = { ...EMPTY_GRID_STATE, sorting };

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
    ["numbers with missing values sorted as the larger", [{ id: "amount", desc: false }]],
    ["numbers descending", [{ id: "amount", desc: true }]],
    ["texts with numbers, in the order TanStack picks for them", [{ id: "pvNo", desc: false }]],
    ["the record table's alphanumeric order", [{ id: "pvAlnum", desc: true }]],
    ["an inverted column, missing values first", [{ id: "ref", desc: false }]],
    ["dates", [{ id: "when", desc: true }]],
    ["texts by case", [{ id: "code", desc: false }]],
    ["mixed values as text", [{ id: "mixed", desc: false }]],
    ["a column's own order", [{ id: "own", desc: false }]],
    ["numbered texts only in the first ten rows", [{ id: "early", desc: false }]],
    ["two sorts: ties of the first ordered by the second", [{ id: "amount", desc: true }, { id: "pvNo", desc: false }]],
    ["three sorts", [{ id: "code", desc: true }, { id: "own", desc: false }, { id: "when", desc: false }]],
    ["a sort of a column that does not exist is passed over", [{ id: "nothing", desc: false }, { id: "party", desc: false }]],
    ["a column without values does not sort", [{ id: "display", desc: false }, { id: "ref", desc: true }]],
  ])("%s, as TanStack sorts", (_name, sorting) => {
    expect(sortedIds("record", sorting)).toEqual(sortedIds("tanstack", sorting));
  });
});

// A table kept over changes of its data, as a page keeps one while its records change.
function liveTable(rows: Payment[], sorting: SortingState) {
  const state = { ...EMPTY_GRID_STATE, sorting };
  const options = {
    columns,
    data: rows,
    state,
    onStateChange: () => {},
    renderFallbackValue: null,
    getRowId: (row: Payment) => row.id,
    sortingFns: { alphanumeric: alphanumericSort },
    getCoreRowModel: getRecordCoreRowModel<Payment>(),
    getSortedRowModel: getRecordSortedRowModel<Payment>(),
  };
  const table = createTable<Payment>(options);
  return {
    ids: () => table.getSortedRowModel().rows.map((r) => r.id),
    setData: (next: Payment[]) => table.setOptions((o) => ({ ...o, data: next })),
  };
}

const replaced = (at: number, fields: Partial<Payment>) => data.map((r, i) => (i === at ? { ...r, ...fields } : r));

describe("the sorted rows after a record changes in place", () => {
  it.each<[string, SortingState, Partial<Payment>]>([
    ["a field no sort reads", [{ id: "pvAlnum", desc: true }], { ref: "zz" }],
    ["the sorted value, to one that sorts alike", [{ id: "party", desc: false }], { party: "CITY" }],
    ["the sorted value, to one that moves the row", [{ id: "pvAlnum", desc: true }], { pvNo: "PV-1000" }],
    ["the sorted value, to none", [{ id: "party", desc: false }], { party: undefined }],
    ["the second sort's value, moving the row among its ties", [{ id: "amount", desc: true }, { id: "pvNo", desc: false }], { pvNo: "PV-0" }],
    ["a column's own order, which has no keys", [{ id: "own", desc: false }], { id: "3", party: "a" }],
  ])("%s, as TanStack sorts the new records", (_name, sorting, fields) => {
    const table = liveTable(data, sorting);
    table.ids();
    const next = replaced(4, fields);
    table.setData(next);
    const tanstack = createTable<Payment>({
      columns,
      data: next,
      state: { ...EMPTY_GRID_STATE, sorting },
      onStateChange: () => {},
      renderFallbackValue: null,
      getRowId: (row) => row.id,
      sortingFns: { alphanumeric: alphanumericSort },
      getCoreRowModel: getCoreRowModel(),
      getSortedRowModel: getSortedRowModel(),
    });
    expect(table.ids()).toEqual(tanstack.getSortedRowModel().rows.map((r) => r.id));
  });
});
