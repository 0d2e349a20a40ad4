"use client";
// The statement table: draggable, resizable headers, the page's rows interleaved with month
// dividers and missing-day rows while sorted by value date, and the pager with its note.
import { closestCenter, DndContext, type DragEndEvent, type SensorDescriptor, type SensorOptions } from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext } from "@dnd-kit/sortable";
import { flexRender, type Cell, type ColumnFiltersState, type ColumnSizingState, type Header, type Row, type SortingState, type Table } from "@tanstack/react-table";
import { memo, useRef, type RefObject } from "react";

import { TablePagination, useSearchHighlight } from "@/components/record-table";
import { SortableColumnHeader } from "@/components/record-table/sortable-header";
import { useArmed } from "@/components/record-table/table-header";
import type { ViewItem } from "@/lib/reconciliation/gaps";
import { statusOf } from "@/lib/reconciliation/status";
import type { ReconciliationRow, RowStatus } from "@/lib/reconciliation/types";
import { cn } from "@/lib/utils";

import { RIGHT_ALIGNED, type RecoTableMeta } from "./reco-columns";
import type { useRecoLayout } from "./use-reco-layout";

export interface RecoTableProps {
  table: Table<ReconciliationRow>;
  items: ViewItem<Row<ReconciliationRow>>[];
  layout: ReturnType<typeof useRecoLayout>;
  search: string;
  hidden: boolean;
  containerRef: RefObject<HTMLDivElement | null>;
  headerRef: RefObject<HTMLTableSectionElement | null>;
  firstRowRef: RefObject<HTMLTableRowElement | null>;
}

export function RecoTable({ table, items, layout, search, hidden, containerRef, headerRef, firstRowRef }: RecoTableProps) {
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  useSearchHighlight(bodyRef, search);
  const columns = table.getVisibleLeafColumns();
  const width = columns.reduce((s, c) => s + c.getSize(), 0);
  const state = table.getState();
  const { preview } = table.options.meta as RecoTableMeta;
  // While the table is hidden, its headers' sortables wait.
  const [armed, arm] = useArmed(hidden);
  return (
    // Hidden by visibility, keeping its size, rather than not drawn: WebKit may not report the size
    // of a box that comes back from display:none, and the page size follows this box, so the rows
    // first shown already fill it.
    <div ref={containerRef} data-slot="reco-table" aria-hidden={hidden || undefined} className={cn("min-h-0 flex-1 overflow-auto rounded-md border", hidden && "invisible")}>
      <table className="text-sm" style={{ width: `max(100%, ${width}px)`, tableLayout: "fixed" }}>
        <RecoHeader
          headers={table.getFlatHeaders()}
          columnOrder={layout.columnOrder}
          sensors={layout.sensors}
          onDragEnd={layout.onDragEnd}
          headerRef={headerRef}
          armed={armed}
          arm={arm}
          sorting={state.sorting}
          columnSizing={state.columnSizing}
          resizing={state.columnSizingInfo.isResizingColumn}
          columnFilters={state.columnFilters}
        />
        <tbody ref={bodyRef}>
          {items.map((it, i) =>
            it.kind === "row" ? (
              <RecoRow
                key={it.row.id}
                row={it.row}
                cells={it.row.getVisibleCells()}
                status={statusOf(it.row.original, preview)}
                rowRef={i === 0 || items[i - 1]?.kind !== "row" ? firstRowRef : undefined}
              />
            ) : it.kind === "divider" ? (
              <tr key={it.key} className="bg-muted/30">
                <td colSpan={columns.length} className="text-muted-foreground px-2 py-1 text-center text-xs font-semibold">
                  {it.text}
                </td>
              </tr>
            ) : (
              <tr key={it.key} className="bg-amber-50 dark:bg-amber-950/30">
                <td colSpan={columns.length} title={it.tooltip} className="px-2 py-1 text-center text-xs text-amber-800 dark:text-amber-300">
                  {it.text}
                </td>
              </tr>
            ),
          )}
        </tbody>
      </table>
    </div>
  );
}

interface RecoHeaderProps {
  headers: Header<ReconciliationRow, unknown>[];
  columnOrder: readonly string[];
  sensors: SensorDescriptor<SensorOptions>[];
  onDragEnd: (event: DragEndEvent) => void;
  headerRef: RefObject<HTMLTableSectionElement | null>;
  armed: boolean;
  /** Sets the sortables up at once, before a press or a key can start a drag; undefined once armed. */
  arm: (() => void) | undefined;
  // What the headers show of the table's state: a change of any draws them again.
  sorting: SortingState;
  columnSizing: ColumnSizingState;
  resizing: string | false;
  columnFilters: ColumnFiltersState;
}

// The header row, drawn again only when the columns or what they show change: new lines, a new
// preview or another page leave it as it is.
const RecoHeader = memo(function RecoHeader({ headers, columnOrder, sensors, onDragEnd, headerRef, armed, arm }: RecoHeaderProps) {
  return (
    <thead ref={headerRef} className="sticky top-0 z-10" onPointerEnter={arm} onFocus={arm}>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={columnOrder as string[]} strategy={horizontalListSortingStrategy}>
          <tr>
            {headers.map((h) => (
              <SortableColumnHeader key={h.id} header={h} armed={armed} />
            ))}
          </tr>
        </SortableContext>
      </DndContext>
    </thead>
  );
});

interface RecoRowProps {
  row: Row<ReconciliationRow>;
  /** The row's cells in the columns' order: a new order or new line draws the row again. */
  cells: Cell<ReconciliationRow, unknown>[];
  /** What the status cell shows: the cells read it from the preview, a change draws the row again. */
  status: RowStatus;
  rowRef: RefObject<HTMLTableRowElement | null> | undefined;
}

// The classes hold no conflicting utilities, so they are joined as plain text.
const CELL = "truncate px-2";
const CELL_RIGHT = "truncate px-2 text-right";

const RecoRow = memo(function RecoRow({ row, cells, rowRef }: RecoRowProps) {
  return (
    <tr data-row-id={row.id} ref={rowRef} className="hover:bg-muted/40 h-10 border-t">
      {cells.map((c) => (
        <td key={c.id} className={RIGHT_ALIGNED.has(c.column.id) ? CELL_RIGHT : CELL}>
          {flexRender(c.column.columnDef.cell, c.getContext())}
        </td>
      ))}
    </tr>
  );
});

/** The pager and the note under the table. */
export function RecoFooter(p: { table: Table<ReconciliationRow>; matching: number; monthCount: number; pageCount: number; year: number; search: string; gapMode: boolean; hidden: boolean }) {
  const { table, matching, monthCount, pageCount, year, search, gapMode, hidden } = p;
  return (
    <>
      <TablePagination table={table} className={cn(hidden && "invisible")} />
      <p className={cn("text-muted-foreground text-xs", hidden && "invisible")}>
        {search.trim()
          ? `Showing ${matching} of ${monthCount} lines · year ${year} · clear search to see date gaps.`
          : `Showing ${pageCount} of ${monthCount} lines · year ${year} · click a status pill: Done opens the matched entry, anything else opens manual matching.${gapMode ? " · gap rows mark days missing between imports only." : " · date gaps hidden while sorted/filtered."}`}
      </p>
    </>
  );
}
