"use client";

import type { Table } from "@tanstack/react-table";

import { Button } from "@/components/ui/button";
import { pageCount, pagerMoves, pageText, selectionText } from "@/lib/records/search";
import { cn } from "@/lib/utils";

import { glyphClass } from "./row-icon";

// The buttons draw their icons themselves (globals.css), as the rows do, not as an svg each.
const FIRST = `hidden size-7 lg:flex ${glyphClass("chevrons-left", 3.5)}`;
const PREVIOUS = `size-7 ${glyphClass("chevron-left", 3.5)}`;
const NEXT = `size-7 ${glyphClass("chevron-right", 3.5)}`;
const LAST = `hidden size-7 lg:flex ${glyphClass("chevrons-right", 3.5)}`;

// The pager: the selection count on the left, the page and its moves on the right.
export function TablePagination<T>({ table, selectedCount, className }: { table: Table<T>; selectedCount?: number; className?: string }) {
  const { pageIndex, pageSize } = table.getState().pagination;
  const filtered = table.getFilteredRowModel().rows.length;
  const pages = pageCount(filtered, pageSize);
  const moves = pagerMoves(pageIndex, pages);
  const selected = selectedCount ?? table.getFilteredSelectedRowModel().rows.length;
  return (
    <div className={cn("flex items-center justify-between gap-4", className)} data-slot="table-pagination">
      <div className="text-muted-foreground text-xs">{selectionText(selected, filtered)}</div>
      <div className="flex items-center gap-1.5">
        <span className="text-xs font-medium tabular-nums" data-slot="page-text">
          {pageText(pageIndex, pages)}
        </span>
        <Button variant="outline" size="icon" className={FIRST} disabled={!moves.first} onClick={() => table.setPageIndex(0)}>
          <span className="sr-only">Go to first page</span>
        </Button>
        <Button variant="outline" size="icon" className={PREVIOUS} disabled={!moves.previous} onClick={() => table.previousPage()}>
          <span className="sr-only">Go to previous page</span>
        </Button>
        <Button variant="outline" size="icon" className={NEXT} disabled={!moves.next} onClick={() => table.nextPage()}>
          <span className="sr-only">Go to next page</span>
        </Button>
        <Button variant="outline" size="icon" className={LAST} disabled={!moves.last} onClick={() => table.setPageIndex(pages - 1)}>
          <span className="sr-only">Go to last page</span>
        </Button>
      </div>
    </div>
  );
}
