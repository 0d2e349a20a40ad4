// The record table and its parts, for the record pages.
export { RecordTable } from "./record-table";
export type {
  ActionItem,
  AttachDialogProps,
  CellWrapperProps,
  DocumentViewerProps,
  InlineRowProps,
  RecordColumnDef,
  RecordHistoryProps,
  RecordTableProps,
  RecordTableSlots,
  SettingsButtonProps,
  TableRecord,
} from "./types";
export { useDeletePermission } from "./use-delete-permission";
export { firstPageSize, useAutoPageSize } from "./use-auto-page-size";
export { useRowAlerts } from "./use-row-alerts";
export { DocumentsCell } from "./documents-cell";
export { TableSearchBox } from "./table-search-box";
export { TablePagination } from "./table-pagination";
export { ColumnFilterPopover } from "./column-filter-popover";
export { useSearchHighlight } from "./use-search-highlight";
export { useSearchableColumns } from "./use-searchable-columns";
export { PREFERENCE_SAVE_DELAY_MS } from "./use-preference-save";
export { FOCUS_FLASH_MS } from "./use-record-focus";
export { readTablePreferences, type RowAlert, type RowAlerts, type TablePreferencesInput } from "@/lib/records/table";
