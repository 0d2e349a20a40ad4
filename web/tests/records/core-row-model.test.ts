import { createColumnHelper, createTable, getCoreRowModel, type Row, type Table } from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { getRecordCoreRowModel } from "@/lib/records/table";

// The record table's core rows beside TanStack's own model after a change of the list: the same
// rows, and a row kept only for a record that is still the same object at the same place.
type Payment = { id: string; party: string; amount: number };

const helper = createColumnHelper<Payment>();
const COLUMNS = [helper.accessor("party", {}), helper.accessor("amount", {})];

function grid(model: "record" | "tanstack", data: Payment[]) {
  const table: Table<Payment> = createTable<Payment>({
    columns: COLUMNS,
    data,
    state: {},
    onStateChange: () => {},
    renderFallbackValue: null,
    getRowId: (row) => row.id,
    getCoreRowModel: model === "record" ? getRecordCoreRowModel() : getCoreRowModel(),
  });
  return {
    rows: () => table.getCoreRowModel().rows,
    set(next: Partial<{ data: Payment[]; columns: typeof COLUMNS; state: { columnOrder: string[] } }>) {
      table.setOptions((o) => ({ ...o, ...next }));
    },
  };
}

const shown = (rows: Row<Payment>[]) => rows.map((r) => ({ id: r.id, index: r.index, party: r.getValue("party"), byId: r.original }));
const start = () => ["1", "2", "3", "4"].map((id) => ({ id, party: `P${id}`, amount: Number(id) }));

describe("the record table's core rows", () => {
  it.each([
    ["one record changed keeps the other rows", (d: Payment[]) => d.map((r) => (r.id === "2" ? { ...r, party: "Changed" } : r)), [0, 2, 3]],
    ["a record added at the end keeps every row", (d: Payment[]) => [...d, { id: "5", party: "P5", amount: 5 }], [0, 1, 2, 3]],
    ["a record removed keeps the rows before it; those after have moved", (d: Payment[]) => d.filter((r) => r.id !== "2"), [0]],
    ["the same records reordered keep no row", (d: Payment[]) => [...d].reverse(), []],
    ["the list given anew with the same records keeps every row", (d: Payment[]) => [...d], [0, 1, 2, 3]],
  ])("%s", (_name, change, keptAt) => {
    const data = start();
    const ours = grid("record", data);
    const theirs = grid("tanstack", data);
    const before = ours.rows();
    before.forEach((r) => r.getValue("party"));
    const next = change(data);
    ours.set({ data: next });
    theirs.set({ data: next });
    expect(shown(ours.rows())).toEqual(shown(theirs.rows()));
    const kept = ours.rows().flatMap((r, i) => (before.includes(r) ? [i] : []));
    expect(kept).toEqual(keptAt);
  });

  it.each([
    ["moved", { state: { columnOrder: ["amount", "party"] } }, true],
    ["built again from the same keys", { columns: [helper.accessor("party", {}), helper.accessor("amount", {})] }, true],
    ["joined by one without values", { columns: [helper.display({ id: "select" }), ...COLUMNS] }, true],
    ["reading a value otherwise", { columns: [helper.accessor((r) => r.party.toUpperCase(), { id: "party" }), COLUMNS[1]] }, false],
  ])("keeps the rows when the columns are %s: %s", (_name, change, kept) => {
    const data = start();
    const ours = grid("record", data);
    const first = ours.rows();
    first.forEach((r) => r.getValue("party"));
    ours.set(change as never);
    ours.set({ data: [...data] });
    expect(ours.rows().map((r, i) => r === first[i])).toEqual(first.map(() => kept));
    expect(ours.rows().map((r) => r.getValue("party"))).toEqual(kept ? ["P1", "P2", "P3", "P4"] : ["P1", "P2", "P3", "P4"].map((p) => p.toUpperCase()));
  });
});

describe("a record table row built on first use", () => {
  const table = () =>
    createTable<Payment>({
      columns: COLUMNS,
      data: start(),
      state: { rowSelection: {} },
      onStateChange: () => {},
      renderFallbackValue: null,
      getRowId: (row) => row.id,
      getCoreRowModel: getRecordCoreRowModel(),
    });

  it("keeps a verdict written before its parts were built, and reads and selects as TanStack's row", () => {
    const rows = table().getCoreRowModel().rows;
    const row = rows[1];
    row.columnFilters = { party: true };
    expect([row.id, row.index, row.original.party]).toEqual(["2", 1, "P2"]);
    expect(row.getValue("amount")).toBe(2);
    expect(row.getAllCells().map((c) => c.getValue())).toEqual(["P2", 2]);
    expect(row.columnFilters).toEqual({ party: true });
    expect(row.getIsSelected()).toBe(false);
    row.columnFiltersMeta.party = { kept: 1 };
    expect(row.columnFiltersMeta).toEqual({ party: { kept: 1 } });
    expect(rows[0].getValue("party")).toBe("P1");
  });

  it("reads empty verdicts of its own before any filter tags it, without building its parts", () => {
    const rows = table().getCoreRowModel().rows;
    expect([rows[0].columnFilters, rows[0].columnFiltersMeta]).toEqual([{}, {}]);
    rows[0].columnFiltersMeta.party = { kept: 1 };
    expect([rows[0].columnFiltersMeta, rows[1].columnFiltersMeta]).toEqual([{ party: { kept: 1 } }, {}]);
    expect(Object.prototype.hasOwnProperty.call(rows[0], "getValue")).toBe(false);
  });
});
