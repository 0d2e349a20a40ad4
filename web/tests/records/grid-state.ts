import type { TableState } from "@tanstack/react-table";

/** A whole TanStack table state with nothing set, for grids built without React. */
export const EMPTY_GRID_STATE: TableState = {
  globalFilter: "",
  columnFilters: [],
  columnPinning: {},
  columnVisibility: {},
  columnOrder: [],
  sorting: [],
  rowSelection: {},
  expanded: {},
  grouping: [],
  columnSizing: {},
  columnSizingInfo: { startOffset: null, startSize: null, deltaOffset: null, deltaPercentage: null, isResizingColumn: false, columnSizingStart: [] },
  rowPinning: { top: [], bottom: [] },
  pagination: { pageIndex: 0, pageSize: 10 },
};
