"use client";

import type { Table } from "@tanstack/react-table";
import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from "lucide-react";

import { Button } from "@/components/ui/button";
import { pageCount, pagerMoves, pageText, selectionText } from "@/lib/records/search";
import { cn } from "@/lib/utils";

// Drawn once: a page turn leaves the buttons' icons as they are.
const FIRST = <ChevronsLeft className="size-3.5" />;
const PREVIOUS = <ChevronLeft className="size-3.5" />;
const NEXT = <ChevronRight className="size-3.5" />;
const LAST = <ChevronsRight className="size-3.5" />;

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
        <Button variant="outline" size="icon" className="hidden size-7 lg:flex" disabled={!moves.first} onClick={() => table.setPageIndex(0)}>
          <span className="sr-only">Go to first page</span>
          {FIRST}
        </Button>
        <Button variant="outline" size="icon" className="size-7" disabled={!moves.previous} onClick={() => table.previousPage()}>
          <span className="sr-only">Go to previous page</span>
          {PREVIOUS}
        </Button>
        <Button variant="outline" size="icon" className="size-7" disabled={!moves.next} onClick={() => table.nextPage()}>
          <span className="sr-only">Go to next page</span>
          {NEXT}
        </Button>
        <Button variant="outline" size="icon" className="hidden size-7 lg:flex" disabled={!moves.last} onClick={() => table.setPageIndex(pages - 1)}>
          <span className="sr-only">Go to last page</span>
          {LAST}
        </Button>
      </div>
    </div>
  );
}
