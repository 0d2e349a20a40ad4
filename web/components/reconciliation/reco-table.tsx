"use client";
// The statement table: draggable, resizable headers, the page's rows interleaved with month
// dividers and missing-day rows while sorted by value date, and the pager with its note.
import { closestCenter, DndContext } from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext } from "@dnd-kit/sortable";
import { flexRender, type Row, type Table } from "@tanstack/react-table";
import { useRef, type RefObject } from "react";

import { TablePagination, useSearchHighlight } from "@/components/record-table";
import { SortableColumnHeader } from "@/components/record-table/sortable-header";
import type { ViewItem } from "@/lib/reconciliation/gaps";
import type { ReconciliationRow } from "@/lib/reconciliation/types";
import { cn } from "@/lib/utils";

import { RIGHT_ALIGNED } from "./reco-columns";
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
  return (
    // Hidden by visibility, keeping its size, rather than not drawn: WebKit may not report the size
    // of a box that comes back from display:none, and the page size follows this box, so the rows
    // first shown already fill it.
    <div ref={containerRef} data-slot="reco-table" aria-hidden={hidden || undefined} className={cn("min-h-0 flex-1 overflow-auto rounded-md border", hidden && "invisible")}>
      <table className="text-sm" style={{ width: `max(100%, ${width}px)`, tableLayout: "fixed" }}>
        <thead ref={headerRef} className="sticky top-0 z-10">
          <DndContext sensors={layout.sensors} collisionDetection={closestCenter} onDragEnd={layout.onDragEnd}>
            <SortableContext items={layout.columnOrder as string[]} strategy={horizontalListSortingStrategy}>
              <tr>
                {table.getFlatHeaders().map((h) => (
                  <SortableColumnHeader key={h.id} header={h} />
                ))}
              </tr>
            </SortableContext>
          </DndContext>
        </thead>
        <tbody ref={bodyRef}>
          {items.map((it, i) =>
            it.kind === "row" ? (
              <tr key={it.row.id} data-row-id={it.row.id} ref={i === 0 || items[i - 1]?.kind !== "row" ? firstRowRef : undefined} className="hover:bg-muted/40 h-10 border-t">
                {it.row.getVisibleCells().map((c) => (
                  <td key={c.id} className={cn("truncate px-2", RIGHT_ALIGNED.has(c.column.id) && "text-right")}>
                    {flexRender(c.column.columnDef.cell, c.getContext())}
                  </td>
                ))}
              </tr>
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
