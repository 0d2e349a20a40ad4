import {
  createColumnHelper,
  createTable,
  getCoreRowModel,
  getFilteredRowModel,
  getPaginationRowModel,
} from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { buildGlobalFilter, columnValueFilter, isColumnSearchable, type ColumnFilterValue, type ColumnTypeConfig } from "@/lib/records/search";

// The search and the column filter plugged into a TanStack grid as the record table uses them.
type Payment = { id: string; paymentType: string; date: string; amount: number; documents: unknown };

const data: Payment[] = [
  { id: "1", paymentType: "CHEQUE", date: "2026-01-15", amount: 1234567.5, documents: ["a.pdf"] },
  { id: "2", paymentType: "CASH", date: "2026-02-01", amount: 40, documents: "15/01 noted" },
  { id: "3", paymentType: "TT", date: "2026-03-09", amount: 15.01, documents: null },
];

const config: ColumnTypeConfig = { date: { type: "date", format: "yyyy-MM-dd" }, amount: "number" };

const helper = createColumnHelper<Payment>();
const columns = [
  helper.accessor("paymentType", { filterFn: columnValueFilter }),
  helper.accessor("date", {}),
  helper.accessor("amount", {}),
  helper.accessor("documents", {}),
];

function grid(globalFilter: string, columnFilters: Array<{ id: string; value: ColumnFilterValue }> = []) {
  const state = { globalFilter, columnFilters, pagination: { pageIndex: 0, pageSize: 10 } };
  const table = createTable<Payment>({
    columns,
    data,
    state: { ...state, columnPinning: {}, columnVisibility: {}, columnOrder: [], sorting: [], rowSelection: {}, expanded: {}, grouping: [], columnSizing: {}, columnSizingInfo: { startOffset: null, startSize: null, deltaOffset: null, deltaPercentage: null, isResizingColumn: false, columnSizingStart: [] }, rowPinning: { top: [], bottom: [] } },
    onStateChange: () => {},
    renderFallbackValue: null,
    getRowId: (row) => row.id,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    globalFilterFn: buildGlobalFilter(config),
    getColumnCanGlobalFilter: (column) =>
      isColumnSearchable(
        { hasAccessor: Boolean(column.accessorFn), enableGlobalFilter: column.columnDef.enableGlobalFilter },
        data.map((row) => row[column.id as keyof Payment]),
      ),
  });
  return table.getRowModel().rows.map((row) => row.id);
}

describe("search and column filter in a grid", () => {
  it.each([
    ["a date by day and month, whatever the column's format", "15/01", ["1"]],
    ["an amount by its grouped two-decimal form", "1,234,567.50", ["1"]],
    ["an amount's plain text", "15.01", ["3"]],
    ["a blank term keeps every row", "  ", ["1", "2", "3"]],
    ["not in the documents column, whose first value is a list", "noted", []],
  ])("%s", (_name, term, ids) => {
    expect(grid(term)).toEqual(ids);
  });

  it.each([
    ["ticked values", { values: ["cheque"], search: "c" }, ["1"]],
    ["search text alone", { values: [], search: "c" }, ["1", "2"]],
  ])("the payment-type filter by %s", (_name, value, ids) => {
    expect(grid("", [{ id: "paymentType", value }])).toEqual(ids);
  });
});
