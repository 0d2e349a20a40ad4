/** The grid's page: which one (from 0) and how many rows it holds. */
export interface PaginationState {
  pageIndex: number;
  pageSize: number;
}

/** Heights of the header and of a row when the grid has none to measure. */
export const DEFAULT_HEADER_HEIGHT = 48;
export const DEFAULT_ROW_HEIGHT = 48;
// Room left below the rows so that the last one never touches the box's edge.
const PAGE_SLACK = 4;

const measured = (height: number | null | undefined, fallback: number): number =>
  height !== null && height !== undefined && Number.isFinite(height) && height > 0 ? height : fallback;

/**
 * The rows that fit the grid's box under its header, at least one. A missing (or unlaid-out, zero)
 * header or row counts as 48 px.
 */
export function rowsThatFit(containerHeight: number, headerHeight?: number | null, rowHeight?: number | null): number {
  const header = measured(headerHeight, DEFAULT_HEADER_HEIGHT);
  const row = measured(rowHeight, DEFAULT_ROW_HEIGHT);
  const room = Number.isFinite(containerHeight) ? containerHeight - header - PAGE_SLACK : 0;
  return Math.max(1, Math.floor(room / row));
}

/**
 * The pagination after a new page size: the row at the top of the page shown stays on the page
 * shown. An equal size returns the state unchanged.
 */
export function resizedPagination(state: PaginationState, pageSize: number): PaginationState {
  if (pageSize === state.pageSize) return state;
  return { pageIndex: Math.floor((state.pageIndex * state.pageSize) / pageSize), pageSize };
}

/** Pages needed for the rows that pass the filters; an empty grid still shows one page. */
export function pageCount(rowCount: number, pageSize: number): number {
  if (pageSize <= 0) return 1;
  return Math.max(1, Math.ceil(rowCount / pageSize));
}

/** The page index kept within the pages there are, for when the rows shrink under it. */
export function clampPageIndex(pageIndex: number, rowCount: number, pageSize: number): number {
  return Math.min(Math.max(0, pageIndex), pageCount(rowCount, pageSize) - 1);
}

/** The pager's left text; empty when nothing is selected. */
export function selectionText(selected: number, filtered: number): string {
  return selected > 0 ? `${selected} of ${filtered} row(s) selected.` : "";
}

/** The pager's right text. */
export function pageText(pageIndex: number, pages: number): string {
  return `Page ${pageIndex + 1} of ${pages}`;
}

/** Which pager buttons can move. */
export function pagerMoves(pageIndex: number, pages: number) {
  const canPrevious = pageIndex > 0;
  const canNext = pageIndex < pages - 1;
  return { first: canPrevious, previous: canPrevious, next: canNext, last: canNext };
}
