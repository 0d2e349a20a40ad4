"use client";

import {
  getFacetedRowModel,
  getPaginationRowModel,
  useReactTable,
  type ColumnFiltersState,
  type RowSelectionState,
  type SortingState,
} from "@tanstack/react-table";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { holdKeys, noteKeys } from "@/lib/records/held-keys";
import { buildGlobalFilter, type PaginationState } from "@/lib/records/search";
import {
  alphanumericSort,
  getRecordCoreRowModel,
  getRecordFilteredRowModel,
  getRecordSortedRowModel,
  initialColumnOrder,
  initialColumnSizing,
  prepareSearchTexts,
  readTablePreferences,
  tableInputError,
} from "@/lib/records/table";
import { cn } from "@/lib/utils";

import { BatchDeleteBar } from "./batch-delete";
import { FilterFacets } from "./column-filter-popover";
import { historyTitle, type ActionsMenu } from "./actions-cell";
import { buildTableColumns, columnIdOf, initialColumnTypes, searchTypes } from "./columns";
import { createHistoriesOff, HistoriesOffContext } from "./histories-off";
import { planColumns, RecordTableRow } from "./record-table-row";
import { TableEmptyState } from "./table-empty-state";
import { TableHeader } from "./table-header";
import { TableToolbar } from "./table-toolbar";
import type { RecordTableProps, TableRecord } from "./types";
import { firstPageSize, useAutoPageSize } from "./use-auto-page-size";
import { useColumnLayout } from "./use-column-layout";
import { useDeletePermission } from "./use-delete-permission";
import { usePreferenceSave, type SavedLayout } from "./use-preference-save";
import { useRecordFocus } from "./use-record-focus";
import { useRowAlertTooltip } from "./use-row-alert-tooltip";
import { useSearchHighlight } from "./use-search-highlight";
import { useSearchableColumns } from "./use-searchable-columns";
import { useSidewaysWheel } from "./use-sideways-wheel";

const NO_PENDING: ReadonlySet<string> = new Set();
// The record pages sort most columns so; each value is split once, not at every comparison.
const SORTING_FNS = { alphanumeric: alphanumericSort };
const ROW_LOOK = "record-table";

/**
 * The grid of a record page. It shows the records it is given and reports changes through the
 * page's callbacks; it keeps only the view's own state (sorting, search, filters, selection,
 * layout, paging) and saves the column layout per table.
 */
export function RecordTable<T extends TableRecord>(props: RecordTableProps<T>) {
  const error = tableInputError(props.entityType, props.tableId);
  if (error) {
    return (
      <div role="alert" className="text-destructive p-4 text-sm" data-slot="record-table-error">
        {error}
      </div>
    );
  }
  return <RecordTableView {...props} />;
}

function RecordTableView<T extends TableRecord>(props: RecordTableProps<T>) {
  const { data, entityType, tableId, initialPreferences: prefs, slots } = props;
  const pendingIds = props.pendingIds ?? NO_PENDING;
  const canDelete = useDeletePermission(entityType);
  const withSelection = Boolean(props.enableRowSelection) && canDelete;

  // Pages often pass the allowed columns as a new list on every render: the same ids keep the
  // same columns, so the rows and headers drawn from them stay as they are.
  const allowedKey = props.allowedColumns?.join("\u0000");
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const allowedColumns = useMemo(() => props.allowedColumns, [allowedKey]);
  const columns = useMemo(
    () => buildTableColumns(props.columns, { allowedColumns, withSelection, getDocuments: props.getDocuments }),
    [props.columns, allowedColumns, withSelection, props.getDocuments],
  );
  const columnIds = useMemo(() => columns.map(columnIdOf), [columns]);

  const layout = useColumnLayout(columnIds, () => ({
    order: initialColumnOrder({ columnIds: props.columns.map(columnIdOf), allowedColumns, withSelection, saved: prefs?.columnOrder }),
    sizing: initialColumnSizing(
      [...props.columns.map((c) => ({ id: columnIdOf(c), type: c.meta?.type })), { id: "select" }, { id: "docs" }],
      prefs?.columnSizing,
    ),
    types: initialColumnTypes(props.columns, prefs?.columnTypes),
  }));
  const { columnOrder, columnSizing, columnTypes } = layout;

  const [sorting, setSorting] = useState<SortingState>(() => prefs?.sorting ?? []);
  const [term, setTerm] = useState("");
  const [columnFilters, setColumnFilters] = useState<ColumnFiltersState>([]);
  const [rowSelection, setRowSelection] = useState<RowSelectionState>({});
  // The page fitted here before, else two rows until the page size is known: it is taken from the
  // grid's box and those rows before the first paint, so the layout read in between lays out two
  // rows, not a page of them. Two, as the first row, whose top border is the header's, is
  // shorter than the rest.
  const [pagination, setPagination] = useState<PaginationState>(() => ({ pageIndex: 0, pageSize: firstPageSize(ROW_LOOK, tableId, 2) }));
  const [addOpen, setAddOpen] = useState(false);
  // "Add Record" pressed again while the add row is open, and the add rows opened so far: the
  // open one decides whether it makes way for a new one.
  const [addAgain, setAddAgain] = useState(0);
  const [addRow, setAddRow] = useState(0);
  const add = () => (addOpen ? setAddAgain((n) => n + 1) : setAddOpen(true));
  const [editing, setEditing] = useState<{ id: string; field: string } | null>(null);
  const [historyFor, setHistoryFor] = useState<T | null>(null);
  const [menu, setMenu] = useState<ActionsMenu>(null);

  const globalFilterFn = useMemo(() => buildGlobalFilter(searchTypes(columnTypes, props.columns)), [columnTypes, props.columns]);
  const searchable = useSearchableColumns(data);

  const table = useReactTable<T>({
    data: data as T[],
    columns,
    getRowId: (r) => String(r.id),
    state: { sorting, globalFilter: term, columnFilters, rowSelection, columnSizing, columnOrder: columnOrder as string[], pagination },
    onSortingChange: setSorting,
    onGlobalFilterChange: setTerm,
    onColumnFiltersChange: setColumnFilters,
    onRowSelectionChange: setRowSelection,
    onColumnSizingChange: layout.setColumnSizing,
    onPaginationChange: setPagination,
    columnResizeMode: "onChange",
    enableRowSelection: withSelection,
    autoResetPageIndex: false,
    globalFilterFn,
    sortingFns: SORTING_FNS,
    getColumnCanGlobalFilter: searchable,
    getCoreRowModel: getRecordCoreRowModel(),
    getFilteredRowModel: getRecordFilteredRowModel(),
    getSortedRowModel: getRecordSortedRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    getFacetedRowModel: getFacetedRowModel(),
  });

  // The search texts are built while the window is idle, not on the first keystroke; nor while a
  // row is open, whose save would otherwise wait behind them (a search meanwhile builds its own).
  const rowOpen = addOpen || editing !== null;
  useEffect(() => (rowOpen ? undefined : prepareSearchTexts(table)), [table, data, columns, globalFilterFn, rowOpen]);

  // A selection keeps only ids that are still in the data; an empty one has none to check.
  useEffect(() => {
    setRowSelection((sel) => {
      if (Object.keys(sel).length === 0) return sel;
      const ids = new Set(data.map((r) => String(r.id)));
      const kept = Object.keys(sel).filter((id) => sel[id] && ids.has(id));
      return kept.length === Object.keys(sel).length ? sel : Object.fromEntries(kept.map((id) => [id, true]));
    });
  }, [data]);

  const filteredCount = table.getFilteredRowModel().rows.length;
  // A page past the last one (the rows shrank under it) turns to the last page. Asked only when
  // it is past: a state update that changes nothing still draws the table again after a page turn.
  const lastPageOf = (pageSize: number) => Math.max(0, Math.ceil(filteredCount / pageSize) - 1);
  const pastLastPage = filteredCount > 0 && pagination.pageIndex > lastPageOf(pagination.pageSize);
  useEffect(() => {
    if (!pastLastPage) return;
    setPagination((p) => {
      const last = lastPageOf(p.pageSize);
      return p.pageIndex > last ? { ...p, pageIndex: last } : p;
    });
  }, [pastLastPage, filteredCount]); // eslint-disable-line react-hooks/exhaustive-deps

  const { containerRef, headerRef, firstRowRef } = useAutoPageSize(setPagination, { rowLook: ROW_LOOK, place: tableId, pageSize: pagination.pageSize });
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  useSearchHighlight(bodyRef, term);
  useSidewaysWheel(containerRef);
  // The layout the page read from the server, which the first save would otherwise send back.
  const [storedLayout] = useState(() =>
    prefs?.columnOrder || prefs?.columnSizing || prefs?.columnTypes
      ? { columnOrder: prefs.columnOrder, columnSizing: prefs.columnSizing, columnTypes: prefs.columnTypes }
      : undefined,
  );
  // What the user's other window saved, taken in by a save's read, is shown at once (well-formed
  // parts only, as when the page reads them).
  const { setColumnOrder, setColumnSizing, setColumnTypes } = layout;
  const onMerged = useCallback(
    (l: Required<SavedLayout>) => {
      const got = readTablePreferences({ settings: { columnOrder: l.columnOrder, columnSizing: l.columnSizing }, columnTypes: l.columnTypes }, columnIds);
      // What is already shown stays the same object: the save is not made again for it.
      const keep = <T,>(now: T, next: T) => (JSON.stringify(now) === JSON.stringify(next) ? now : next);
      if (got.columnOrder) setColumnOrder((o) => keep(o, got.columnOrder!));
      if (got.columnSizing) setColumnSizing((s) => keep(s, { ...s, ...got.columnSizing }));
      if (got.columnTypes) setColumnTypes((t) => keep(t, { ...t, ...got.columnTypes }));
    },
    [columnIds, setColumnOrder, setColumnSizing, setColumnTypes],
  );
  usePreferenceSave(tableId, !props.preferencesUnavailable, columnOrder, columnSizing, columnTypes, { stored: storedLayout, onMerged });
  const focusedId = useRecordFocus(table, data, setPagination, containerRef);
  const alertPointer = useRowAlertTooltip();

  const InlineRow = props.inlineAddRow;
  // The row's keys are held from the press that opens it until its box has the focus; keys that
  // overtook the press are noted from the table's first drawing.
  useLayoutEffect(noteKeys, []);
  const onEditCell = useCallback((id: string, field: string) => {
    holdKeys();
    setEditing({ id, field });
  }, []);
  // Only the row of the record it names: a row whose save ends as another row opens leaves that one open.
  const endEditing = useCallback((id: string) => setEditing((e) => (e?.id === id ? null : e)), []);
  // The cells learn from it whether their histories are off, so no row is drawn again for that;
  // told in the commit that opens or closes the row, before it is painted.
  const [histories] = useState(createHistoriesOff);
  useLayoutEffect(() => histories.set(addOpen || editing !== null), [histories, addOpen, editing]);
  const onHistory = useCallback((record: T) => setHistoryFor(record), []);
  const onMenu = useCallback(
    (recordId: string, open: boolean) => setMenu((m) => (m?.recordId === recordId && m.open === open ? m : { recordId, open })),
    [],
  );
  const selectedIds = Object.keys(rowSelection).filter((id) => rowSelection[id]);
  // The pager counts the selected rows among those the filters let through; hidden ones stay
  // selected for the batch delete, which counts them all.
  const filteredRows = table.getFilteredRowModel().rows;
  let selectedShown = 0;
  if (selectedIds.length > 0) for (const r of filteredRows) if (rowSelection[r.id]) selectedShown++;
  const pageRows = table.getRowModel().rows;
  const visibleColumns = table.getVisibleLeafColumns();
  const defaultCell = table._getDefaultColumnDef().cell;
  const editable = Boolean(props.onUpdate);
  const plan = useMemo(() => planColumns(visibleColumns, defaultCell, columnTypes, editable), [visibleColumns, defaultCell, columnTypes, editable]);
  const inlineCommon = {
    columns: visibleColumns,
    columnTypes,
    documentConfigs: props.initialDocumentConfigs,
    pageConfig: props.pageConfig,
    requiredFields: props.requiredFields,
  };

  return (
    <HistoriesOffContext.Provider value={histories}>
      <div className={cn("flex h-full min-h-0 flex-col gap-2", props.className)} data-slot="record-table" data-table-id={tableId}>
        <TableToolbar
          table={table}
          term={term}
          onTerm={setTerm}
          matchCount={filteredCount}
          totalCount={data.length}
          selectedCount={selectedShown}
          tableId={tableId}
          data={data}
          onAdd={InlineRow ? add : undefined}
          SettingsButton={slots?.SettingsButton}
        />
        {withSelection && <BatchDeleteBar selectedIds={selectedIds} onClear={() => setRowSelection({})} onBatchDelete={props.onBatchDelete} />}
        <div
          ref={containerRef}
          className="min-h-0 flex-1 overflow-auto rounded-md border"
          data-slot="record-table-box"
          data-page-size={pagination.pageSize}
        >
          <table className="table-fixed border-separate border-spacing-0 border-b" style={{ width: table.getTotalSize() }}>
            <FilterFacets.Provider value={table.getFilteredRowModel()}>
              <TableHeader<T>
                headerGroups={table.getHeaderGroups()}
                columnOrder={columnOrder}
                columnTypes={columnTypes}
                onType={layout.setColumnType}
                sensors={layout.sensors}
                onDragEnd={layout.onDragEnd}
                headerRef={headerRef}
                sorting={sorting}
                columnSizing={columnSizing}
                resizing={table.getState().columnSizingInfo.isResizingColumn}
                columnFilters={columnFilters}
                pageSelection={!withSelection ? "" : table.getIsAllPageRowsSelected() ? "all" : table.getIsSomePageRowsSelected() ? "some" : "none"}
              />
            </FilterFacets.Provider>
            <tbody ref={bodyRef}>
              {InlineRow && addOpen && (
                <InlineRow
                  key={addRow}
                  {...inlineCommon}
                  rowIndex={pageRows.length}
                  onSuccess={() => setAddOpen(false)}
                  onCancel={() => setAddOpen(false)}
                  addAgain={addAgain}
                  onMakeRoom={() => setAddRow((n) => n + 1)}
                />
              )}
              {pageRows.map((row, i) => {
                const record = row.original;
                const id = row.id;
                if (InlineRow && editing?.id === id) {
                  return (
                    <InlineRow
                      key={id}
                      {...inlineCommon}
                      rowIndex={data.indexOf(record)}
                      initialData={record}
                      initialFocusField={editing.field}
                      onSuccess={() => endEditing(id)}
                      onCancel={() => endEditing(id)}
                    />
                  );
                }
                // Rows are keyed by their place on the page: turning a page, sorting or searching
                // then rewrites the text of the rows already drawn instead of building new ones.
                // The cells that hold state are keyed by their record inside the row.
                return (
                  <RecordTableRow<T>
                    key={`\u0000${i}`}
                    rowRef={i === 0 ? firstRowRef : undefined}
                    row={row}
                    record={record}
                    selected={Boolean(rowSelection[id])}
                    pending={pendingIds.has(id)}
                    focused={focusedId === id}
                    alert={props.rowAlerts?.[id]}
                    plan={plan}
                    menu={menu?.recordId === id ? menu.open : undefined}
                    onMenu={onMenu}
                    documentConfigs={props.initialDocumentConfigs}
                    onUpdate={props.onUpdate}
                    kind={entityType}
                    onEditCell={InlineRow ? onEditCell : undefined}
                    onHistory={onHistory}
                    customActions={props.customActions}
                    getDocuments={props.getDocuments}
                    alertPointer={alertPointer}
                    slots={slots}
                  />
                );
              })}
            </tbody>
          </table>
          {pageRows.length === 0 && !addOpen && pagination.pageSize > 0 && (
            <TableEmptyState hasRecords={data.length > 0} term={term} onAdd={InlineRow ? () => setAddOpen(true) : undefined} />
          )}
        </div>
        {slots?.RecordHistory && historyFor && (
          <slots.RecordHistory
            open
            onOpenChange={(open) => !open && setHistoryFor(null)}
            kind={entityType}
            recordId={String(historyFor.id)}
            title={historyTitle(historyFor)}
          />
        )}
      </div>
    </HistoriesOffContext.Provider>
  );
}
