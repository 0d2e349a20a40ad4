import { createTable, type RowData, type TableOptionsResolved } from "@tanstack/react-table";
import { describe, expect, it } from "vitest";

import { recoColumns, SEARCH_TYPES, type RecoTableMeta } from "@/components/reconciliation/reco-columns";
import { buildGlobalFilter } from "@/lib/records/search";
import { getRecordCoreRowModel, getRecordFilteredRowModel } from "@/lib/records/table";
import type { ReconciliationRow } from "@/lib/reconciliation/types";

// A statement line (its days stored as midnight UTC) and, when matched, the moment it was.
const line = (id: string, day: string, matchedAt?: string): ReconciliationRow => ({
  statement: { id, date: `${day}T00:00:00.000Z`, valueDate: `${day}T00:00:00.000Z`, txnType: "Debit", description: `LINE ${id}`, chequeNo: null, debit: 10, credit: null, balance: null, txnCode: null, importBatchId: "b", sourceFile: null },
  link: matchedAt
    ? { id: `l${id}`, statementId: id, entityType: "BANK_PAYMENT", entityId: "p", matchType: "MANUAL", amountDiff: 0, dateDiffDays: 0, bankRef: null, batchId: "x", createdBy: null, createdAt: matchedAt }
    : null,
});

const ROWS = [
  line("a", "2025-02-03"),
  // Matched late in the UTC evening: 11 March in Dubai, 10 March in New York.
  line("b", "2025-02-04", "2025-03-10T22:30:00.000Z"),
  // Matched early in the UTC morning: 20 March in Dubai, 19 March in New York.
  line("c", "2025-02-05", "2025-03-20T02:00:00.000Z"),
];

// The page's search over its columns: the ids of the lines a term finds.
function searchFor(term: string): string[] {
  const meta: RecoTableMeta = { preview: null, onOpen: () => {} };
  const options = {
    data: ROWS,
    columns: recoColumns(meta),
    meta,
    state: { globalFilter: term, columnFilters: [], sorting: [], columnPinning: {}, columnVisibility: {}, columnOrder: [], columnSizing: {}, columnSizingInfo: {}, expanded: {}, grouping: [], pagination: { pageIndex: 0, pageSize: 10 }, rowSelection: {}, rowPinning: {} },
    onStateChange: () => {},
    renderFallbackValue: null,
    globalFilterFn: buildGlobalFilter(SEARCH_TYPES),
    getRowId: (r: ReconciliationRow) => String(r.statement.id),
    getCoreRowModel: getRecordCoreRowModel(),
    getFilteredRowModel: getRecordFilteredRowModel(),
  } as unknown as TableOptionsResolved<RowData>;
  return createTable(options).getFilteredRowModel().rows.map((r) => r.id);
}

const east = process.env.TZ === "Asia/Dubai";

describe("the reconciliation search finds a line by its days as the cells show them", () => {
  it.each<[string, string, string[]]>([
    ["a statement day as shown", "04/02/25", ["b"]],
    ["a statement day in full", "03/02/2025", ["a"]],
    ["a statement day in ISO form", "2025-02-05", ["c"]],
    ["a day and month", "05/02", ["c"]],
    ["the RECO DATE of a line matched late in the UTC evening", east ? "11/03/25" : "10/03/25", ["b"]],
    ["the RECO DATE of a line matched early in the UTC morning", east ? "20/03/25" : "19/03/25", ["c"]],
    ["the UTC day of a match, where its cell shows another day", east ? "10/03/25" : "20/03/25", []],
    ["no day of any cell", "12/03/25", []],
  ])("%s (%s)", (_name, term, ids) => {
    expect(searchFor(term)).toEqual(ids);
  });
});
