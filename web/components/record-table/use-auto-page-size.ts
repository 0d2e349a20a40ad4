"use client";

import { useCallback, useEffect, useLayoutEffect, useRef, type Dispatch, type SetStateAction } from "react";

import { resizedPagination, rowsThatFit, type PaginationState } from "@/lib/records/search";

// Row heights measured before, by the name of the rows' look: every grid of one look draws its
// rows alike, so a grid shown again knows its page size before it draws a row.
const knownRowHeights = new Map<string, number>();
// Page sizes fitted before, by look, place and window size: a grid shown again in the same box
// draws its page at once, and the measure before the first paint only confirms it.
const knownPageSizes = new Map<string, number>();
const placeKey = (rowLook: string, place: string) =>
  `${rowLook}\u0000${place}\u0000${typeof window === "undefined" ? "" : `${window.innerWidth}x${window.innerHeight}`}`;

// A row's share of the page: the first row under the header is a pixel shorter than the rest,
// its top border being the header's, so the row after it is measured too when it is drawn.
function rowPitch(first: HTMLTableRowElement | null): number | undefined {
  if (!first) return undefined;
  const height = first.getBoundingClientRect().height;
  const next = first.nextElementSibling;
  return next instanceof HTMLTableRowElement && next.hasAttribute("data-row-id") ? Math.max(height, next.getBoundingClientRect().height) : height;
}

/**
 * The page size a grid of this look at this place starts with: the one last fitted there in a
 * window of this size, or `unknown` (the rows drawn to measure them by).
 */
export function firstPageSize(rowLook: string, place = "", unknown = 1): number {
  return knownPageSizes.get(placeKey(rowLook, place)) ?? unknown;
}

/**
 * Keeps the page as long as the rows that fit the grid's box: references for the scroll box, its
 * header and its first body row. The size is taken before the first paint, from the first row
 * drawn (or, with `rowLook`, a row of that look measured before; a grid that starts with a page
 * size of 0 and knows no row height draws one row to measure), and again whenever the box
 * changes size, at most once per animation frame.
 */
export function useAutoPageSize(
  setPagination: Dispatch<SetStateAction<PaginationState>>,
  { rowLook, place = "", pageSize }: { rowLook?: string; place?: string; pageSize?: number } = {},
) {
  // The size shown, when the caller gives it: a measure that changes nothing sets no state, so
  // the grid is not drawn again for it.
  const shownSize = useRef(pageSize);
  shownSize.current = pageSize;
  const containerRef = useRef<HTMLDivElement | null>(null);
  const headerRef = useRef<HTMLTableSectionElement | null>(null);
  const firstRowRef = useRef<HTMLTableRowElement | null>(null);
  const rowMeasured = useRef(false);
  const firstCommit = useRef(true);

  const fit = useCallback(() => {
    const box = containerRef.current;
    if (!box) return;
    const measured = rowPitch(firstRowRef.current);
    if (measured) {
      rowMeasured.current = true;
      if (rowLook) knownRowHeights.set(rowLook, measured);
    }
    const rowHeight = measured || (rowLook ? knownRowHeights.get(rowLook) : undefined);
    const size = rowsThatFit(box.getBoundingClientRect().height, headerRef.current?.getBoundingClientRect().height, rowHeight);
    if (rowLook && rowHeight !== undefined) knownPageSizes.set(placeKey(rowLook, place), size);
    if (rowHeight !== undefined && size === shownSize.current) return;
    setPagination((state) => (rowHeight === undefined && state.pageSize === 0 ? { ...state, pageSize: 1 } : resizedPagination(state, size)));
  }, [setPagination, rowLook, place]);

  // Until a row of this grid is measured: on the first commit, and on those that drew a row.
  useLayoutEffect(() => {
    if (rowMeasured.current || (!firstCommit.current && !firstRowRef.current)) return;
    firstCommit.current = false;
    fit();
  });

  useEffect(() => {
    const box = containerRef.current;
    if (!box) return;
    let frame = 0;
    const schedule = () => {
      if (frame) cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        frame = 0;
        fit();
      });
    };
    const observer = new ResizeObserver(schedule);
    observer.observe(box);
    return () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [fit]);
  return { containerRef, headerRef, firstRowRef };
}
