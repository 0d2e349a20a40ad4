export { CellHistoryPopover, type CellHistoryPopoverProps } from "./cell-history-popover";
export { RecordHistoryDialog, type RecordHistoryDialogProps } from "./record-history-dialog";
export { pageHistoryCache } from "./page-history-cache";
export { HistoryColumnsContext, HistoryUserContext } from "./history-user";
