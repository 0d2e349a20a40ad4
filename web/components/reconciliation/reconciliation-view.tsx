"use client";

import {
  flexRender,
  getCoreRowModel,
  getFilteredRowModel,
  getPaginationRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type ColumnFiltersState,
  type SortingState,
} from "@tanstack/react-table";
import { ArrowDown, ArrowUp, RefreshCw, Wand2 } from "lucide-react";
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { ColumnFilterPopover, TablePagination, TableSearchBox, useAutoPageSize, useSearchHighlight } from "@/components/record-table";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { EVENTS } from "@/lib/constants";
import { buildGlobalFilter, clampPageIndex, columnValueFilter, type ColumnFilterValue, type PaginationState } from "@/lib/records/search";
import { applyDataChanged } from "@/lib/reconciliation/data-changed";
import { formatDisplayDate, missingDays, monthKey, monthLabel, statementPeriods } from "@/lib/reconciliation/dates";
import { interleave } from "@/lib/reconciliation/gaps";
import { amountValue, formatAmountCell } from "@/lib/reconciliation/matching";
import { indexPreview, kindCode, ROW_STATUSES, statusCounts, statusOf, statusStyles, type PreviewIndex } from "@/lib/reconciliation/status";
import type { ReconciliationPreview, ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";
import * as ServerApi from "@/lib/server-api";
import { cn } from "@/lib/utils";
import { useYear } from "@/lib/year";

import { StatementFileButtons } from "./statement-file-buttons";
import { StatementImportButton } from "./statement-import-button";

const SEARCH_TYPES = { date: "date", valueDate: "date", recoDate: "date", debit: "number", credit: "number", balance: "number" } as const;
const RIGHT_ALIGNED = new Set(["debit", "credit", "balance"]);
const time = (v: unknown) => {
  const t = typeof v === "string" ? Date.parse(v) : NaN;
  return Number.isNaN(t) ? 0 : t;
};
const refreshActivity = () => window.dispatchEvent(new Event("ACTIVITY_REFRESH"));

function StatusBadge({ status, onClick }: { status: ReturnType<typeof statusOf>; onClick?: () => void }) {
  const s = statusStyles[status];
  return (
    <button type="button" onClick={onClick} className={cn("rounded-full border px-2 py-0.5 text-xs font-medium", s.className)}>
      {s.label}
    </button>
  );
}

export function ReconciliationView() {
  const { year } = useYear();
  const [rows, setRows] = useState<ReconciliationRow[]>([]);
  const [imports, setImports] = useState<StatementImport[]>([]);
  const [preview, setPreview] = useState<ReconciliationPreview | null>(null);
  const [loading, setLoading] = useState(true);
  const [month, setMonth] = useState("all");
  const [sorting, setSorting] = useState<SortingState>([{ id: "valueDate", desc: true }]);
  const [columnFilters, setColumnFilters] = useState<ColumnFiltersState>([]);
  const [search, setSearch] = useState("");
  const [pagination, setPagination] = useState<PaginationState>({ pageIndex: 0, pageSize: 25 });
  const stateRef = useRef({ rows, imports });
  stateRef.current = { rows, imports };

  // Each load is tagged: an answer for an earlier year or an earlier load is dropped.
  const loadTag = useRef(0);
  const previewTag = useRef(0);
  const refreshPreview = useCallback(async () => {
    const tag = ++previewTag.current;
    try {
      const p = await ServerApi.previewReconciliation();
      if (tag === previewTag.current) setPreview(p);
    } catch (err) {
      console.error("[Reco] Preview refresh failed:", err);
      throw err;
    }
  }, []);
  const refreshImports = useCallback(async () => {
    try {
      setImports(await ServerApi.getStatementImports());
    } catch (err) {
      console.error("[Reco] Imports refresh failed:", err);
    }
  }, []);

  useEffect(() => {
    const tag = ++loadTag.current;
    const ptag = ++previewTag.current;
    setLoading(true);
    const lines = ServerApi.getBankStatements(year);
    const imps = ServerApi.getStatementImports().catch((err) => (console.error("[Reco] Statement imports fetch failed:", err), [] as StatementImport[]));
    const prev = ServerApi.previewReconciliation().catch((err) => (console.error("[Reco] Initial preview failed:", err), null));
    Promise.all([lines, imps, prev])
      .then(([r, i, p]) => {
        if (tag !== loadTag.current) return;
        setRows(r);
        setImports(i);
        if (ptag === previewTag.current) setPreview(p);
      })
      .catch((err) => {
        if (tag === loadTag.current) toast.error(ServerApi.formatError(err));
      })
      .finally(() => {
        if (tag === loadTag.current) setLoading(false);
      });
  }, [year]);

  useEffect(() => {
    const onChange = (e: Event) => {
      const change = applyDataChanged(stateRef.current, (e as CustomEvent).detail);
      if (!change) return;
      startTransition(() => {
        setRows(change.state.rows);
        setImports(change.state.imports);
      });
      stateRef.current = change.state;
      if (change.refetchImports) void refreshImports();
      if (change.refetchPreview) void refreshPreview().catch(() => {});
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [refreshImports, refreshPreview]);

  // A deleted file leaves the page as its own push would remove it.
  const onFileDeleted = useCallback((batchId: string) => {
    const change = applyDataChanged(stateRef.current, { type: "BankStatement", action: "importDeleted", importBatchId: batchId });
    if (change) {
      stateRef.current = change.state;
      setRows(change.state.rows);
      setImports(change.state.imports);
    }
    void refreshPreview().catch(() => {});
    refreshActivity();
  }, [refreshPreview]);

  const previewIndex: PreviewIndex | null = useMemo(() => indexPreview(preview), [preview]);
  const months = useMemo(() => [...new Set(rows.map((r) => monthKey(r.statement.valueDate)).filter(Boolean))].sort(), [rows]);
  useEffect(() => {
    if (month !== "all" && !months.includes(month)) setMonth("all");
  }, [month, months]);
  const monthRows = useMemo(() => (month === "all" ? rows : rows.filter((r) => monthKey(r.statement.valueDate) === month)), [rows, month]);
  const counts = useMemo(() => statusCounts(monthRows, previewIndex), [monthRows, previewIndex]);
  const missing = useMemo(() => missingDays(statementPeriods(imports, rows.map((r) => r.statement))), [imports, rows]);
  const missingInView = month === "all" ? missing.length : missing.filter((d) => d.startsWith(month)).length;

  const columns = useMemo<ColumnDef<ReconciliationRow>[]>(() => {
    const dateCol = (id: "date" | "valueDate", header: string): ColumnDef<ReconciliationRow> => ({
      id, header, size: 105, accessorFn: (r) => r.statement[id], sortingFn: (a, b) => time(a.original.statement[id]) - time(b.original.statement[id]),
      cell: ({ getValue }) => formatDisplayDate(getValue()),
    });
    const amountCol = (id: "debit" | "credit" | "balance", header: string, size: number): ColumnDef<ReconciliationRow> => ({
      id, header, size, accessorFn: (r) => amountValue(r.statement[id]),
      cell: ({ row }) => <span className={cn("tabular-nums", id === "balance" && "text-muted-foreground")}>{formatAmountCell(row.original.statement[id])}</span>,
    });
    const all: ColumnDef<ReconciliationRow>[] = [
      dateCol("date", "DATE"),
      dateCol("valueDate", "VALUE DATE"),
      { id: "txnType", header: "TYPE", size: 70, accessorFn: (r) => r.statement.txnType,
        cell: ({ getValue }) => { const t = String(getValue() ?? ""); return <span className={cn("font-semibold", t.toLowerCase() === "debit" ? "text-red-600" : "text-emerald-600")}>{t}</span>; } },
      { id: "description", header: "DESCRIPTION", size: 320, accessorFn: (r) => r.statement.description,
        cell: ({ getValue }) => <span className="block max-w-[420px] truncate" title={String(getValue() ?? "")}>{String(getValue() ?? "")}</span> },
      { id: "chequeNo", header: "CHQ NO", size: 90, accessorFn: (r) => r.statement.chequeNo ?? "" },
      amountCol("debit", "DEBIT", 120),
      amountCol("credit", "CREDIT", 120),
      amountCol("balance", "BALANCE", 130),
      { id: "recoDate", header: "RECO DATE", size: 105, accessorFn: (r) => r.link?.createdAt ?? "", sortingFn: (a, b) => time(a.original.link?.createdAt) - time(b.original.link?.createdAt),
        cell: ({ row }) => row.original.link ? <span className="text-muted-foreground">{formatDisplayDate(row.original.link.createdAt)}</span>
          : <button type="button" className="text-muted-foreground" title="No reconciliation date yet — click to match">—</button> },
      { id: "matchedType", header: "MATCHED", size: 80, accessorFn: (r) => (r.link ? kindCode(r.link.entityType) : ""), cell: ({ getValue }) => <span className="font-semibold">{String(getValue())}</span> },
      { id: "status", header: "STATUS", size: 100, accessorFn: (r) => statusStyles[statusOf(r, previewIndex)].label,
        cell: ({ row }) => <StatusBadge status={statusOf(row.original, previewIndex)} /> },
    ];
    return all.map((c) => ({ ...c, filterFn: columnValueFilter as never }));
  }, [previewIndex]);

  const globalFilter = useMemo(() => buildGlobalFilter(SEARCH_TYPES), []);
  const table = useReactTable({
    data: monthRows,
    columns,
    state: { sorting, columnFilters, globalFilter: search, pagination },
    onSortingChange: setSorting,
    onColumnFiltersChange: setColumnFilters,
    onGlobalFilterChange: setSearch,
    onPaginationChange: setPagination,
    globalFilterFn: globalFilter,
    getRowId: (r) => String(r.statement.id),
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    autoResetPageIndex: false,
    enableMultiSort: true,
    isMultiSortEvent: (e) => (e as MouseEvent).shiftKey,
  });
  const matching = table.getFilteredRowModel().rows.length;
  useEffect(() => {
    const clamped = clampPageIndex(pagination.pageIndex, matching, pagination.pageSize);
    if (clamped !== pagination.pageIndex) setPagination((p) => ({ ...p, pageIndex: clamped }));
  }, [matching, pagination.pageIndex, pagination.pageSize]);
  const { containerRef, headerRef, firstRowRef } = useAutoPageSize(setPagination);
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  useSearchHighlight(bodyRef, search);

  const statusFilter = (columnFilters.find((f) => f.id === "status")?.value as ColumnFilterValue | undefined)?.values ?? [];
  const toggleChip = (label: string) => {
    const only = statusFilter.length === 1 && statusFilter[0].toLowerCase() === label.toLowerCase();
    setColumnFilters((fs) => [...fs.filter((f) => f.id !== "status"), ...(only ? [] : [{ id: "status", value: { values: [label], search: "" } }])]);
  };
  const gapMode = sorting[0]?.id === "valueDate" && columnFilters.length === 0 && search.trim() === "";
  const pageRows = table.getRowModel().rows;
  const items = gapMode ? interleave(pageRows, (r) => r.original.statement.valueDate, missing, month === "all") : pageRows.map((row) => ({ kind: "row" as const, row }));
  const width = table.getVisibleLeafColumns().reduce((s, c) => s + c.getSize(), 0);

  // While loading only the title shows; the table's box stays mounted (hidden) so the page size
  // follows it from the first render on.
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 p-6">
      <div>
        <h1 className="text-2xl font-semibold">Bank Reconciliation</h1>
        {!loading && <p className="text-muted-foreground text-sm">CBD statement lines matched against payments, receipts and deposits.</p>}
      </div>
      <div className={cn("flex flex-wrap items-center gap-2", loading && "hidden")}>
        <StatementImportButton onImported={() => { void refreshPreview().catch(() => {}); refreshActivity(); }} />
        <Button variant="outline" size="sm"><Wand2 /> Auto-match preview</Button>
        <Button variant="outline" size="sm" onClick={() => toast.promise(refreshPreview(), { loading: "Re-matching…", success: "Preview refreshed", error: "Preview failed" })}>
          <RefreshCw /> Refresh
        </Button>
        <StatementFileButtons rows={rows} imports={imports} missingCount={missingInView} onDeleted={onFileDeleted} />
        <Select value={month} onValueChange={setMonth}>
          <SelectTrigger size="sm" className="w-[140px]" aria-label="Month"><SelectValue placeholder="Month" /></SelectTrigger>
          <SelectContent>
            <SelectItem value="all">All months</SelectItem>
            {months.map((m) => <SelectItem key={m} value={m}>{monthLabel(m)}</SelectItem>)}
          </SelectContent>
        </Select>
        <TableSearchBox value={search} onChange={setSearch} matchCount={matching} totalCount={monthRows.length} placeholder="Search lines…" />
        {ROW_STATUSES.map((s) => {
          const { label, className } = statusStyles[s];
          const on = statusFilter.some((v) => v.toLowerCase() === label.toLowerCase());
          return (
            <button key={s} type="button" title={`Filter: ${label}`} onClick={() => toggleChip(label)}
              className={cn("rounded-full border px-2 py-0.5 text-xs", on ? cn(className, "ring-2 ring-offset-1") : "text-muted-foreground")}>
              {label} {counts[s]}
            </button>
          );
        })}
      </div>
      {loading ? null : monthRows.length === 0 ? (
        <p className="text-muted-foreground py-10 text-center">No statement lines yet — import your first bank statement to begin.</p>
      ) : matching === 0 ? (
        <p className="text-muted-foreground py-10 text-center">
          {search.trim() ? `No lines match "${search.trim()}" — try a different search term.` : "No lines match the current filters."}
        </p>
      ) : null}
      <div ref={containerRef} className={cn("min-h-0 flex-1 overflow-auto rounded-md border", (loading || matching === 0) && "hidden")}>
        <table className="text-sm" style={{ width: `max(100%, ${width}px)`, tableLayout: "fixed" }}>
          <thead ref={headerRef} className="bg-muted/50 sticky top-0">
            <tr>
              {table.getFlatHeaders().map((h) => {
                const dir = h.column.getIsSorted();
                return (
                  <th key={h.id} style={{ width: h.getSize() }} className="group/header h-10 px-2 text-left text-xs font-semibold">
                    <div className="flex items-center gap-1">
                      <button type="button" onClick={(e) => h.column.toggleSorting(undefined, e.shiftKey)} className="flex items-center gap-1">
                        {flexRender(h.column.columnDef.header, h.getContext())}
                        {dir === "asc" ? <ArrowUp className="size-3" /> : dir === "desc" ? <ArrowDown className="size-3" /> : null}
                      </button>
                      <ColumnFilterPopover column={h.column} />
                    </div>
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody ref={bodyRef}>
            {items.map((it, i) =>
              it.kind === "row" ? (
                <tr key={it.row.id} ref={i === 0 || items[i - 1]?.kind !== "row" ? firstRowRef : undefined} className="hover:bg-muted/40 h-10 border-t">
                  {it.row.getVisibleCells().map((c) => (
                    <td key={c.id} className={cn("truncate px-2", RIGHT_ALIGNED.has(c.column.id) && "text-right")}>
                      {flexRender(c.column.columnDef.cell, c.getContext())}
                    </td>
                  ))}
                </tr>
              ) : it.kind === "divider" ? (
                <tr key={it.key} className="bg-muted/30"><td colSpan={columns.length} className="text-muted-foreground px-2 py-1 text-center text-xs font-semibold">{it.text}</td></tr>
              ) : (
                <tr key={it.key} className="bg-amber-50 dark:bg-amber-950/30"><td colSpan={columns.length} title={it.tooltip} className="px-2 py-1 text-center text-xs text-amber-800 dark:text-amber-300">{it.text}</td></tr>
              ),
            )}
          </tbody>
        </table>
      </div>
      {!loading && matching > 0 && (
        <>
          <TablePagination table={table} />
          <p className="text-muted-foreground text-xs">
            {search.trim()
              ? `Showing ${matching} of ${monthRows.length} lines · year ${year} · clear search to see date gaps.`
              : `Showing ${pageRows.length} of ${monthRows.length} lines · year ${year} · click a status pill: Done opens the matched entry, anything else opens manual matching.${gapMode ? " · gap rows mark days missing between imports only." : " · date gaps hidden while sorted/filtered."}`}
          </p>
        </>
      )}
    </div>
  );
}
