// The inline add/edit row shared by the record pages, parameterised by a record kind.
export { InlineRecordRow, inlineRowOf, type InlineRecordRowProps } from "./inline-record-row";
export { useRecordRow, DELAYED_SAVE_MS, NEEDS_ATTENTION, type RecordRowState } from "./use-record-row";
export { TextBox, NumberBox, DateBox, FlagBox, SelectBox, RowActions, BOX, type BoxProps } from "./row-cells";
export { RowDocuments } from "./row-documents";
export { UnsavedChangesDialog, type UnsavedChangesDialogProps } from "./unsaved-changes-dialog";
export { DeleteRecordMenuItem, type DeleteRecordMenuItemProps } from "./delete-record-menu-item";
export { readableError, SAVE_FAILED } from "./errors";
export type { RecordRowKind, RowCellApi, RowCheckContext, RowValues, SelectField, UniqueRule } from "./types";
export { useRecordPage, type RecordPageKind, type RecordPageState } from "./use-record-page";
export { RecordPageView, allowedColumnsOf, type RecordPageViewProps } from "./record-page-view";
