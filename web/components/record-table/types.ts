// The record table's public contract: what a page passes, what the inline row, the history and
// settings parts receive, and the column definitions with their display types.
import type { Column, ColumnDef, RowData } from "@tanstack/react-table";
import type { ComponentType, ReactNode } from "react";

import type { ColumnType, ColumnTypeConfig } from "@/lib/records/search";
import type { RowAlerts, TablePreferencesInput } from "@/lib/records/table";
import type { AttachmentRef, DocumentConfig, PageConfig, RecordKind, RequiredFields } from "@/lib/server-api";

declare module "@tanstack/react-table" {
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  interface ColumnMeta<TData extends RowData, TValue> {
    /** The column's default display type and format. */
    type?: ColumnType;
    format?: string;
    /** A Tally flag kind: turns a checkbox column into a Tally flag column. */
    tallyFlag?: string;
    /** The record kind of the Tally flag (default payments). */
    tallyEntity?: RecordKind;
  }
}

/** A record the table shows: a text (or numeric) id and its fields. */
export type TableRecord = { id: string | number } & Record<string, unknown>;

/** A page's column: a TanStack column definition with `id` or `accessorKey`. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type RecordColumnDef<T extends TableRecord> = ColumnDef<T, any>;

/** What the page's inline add/edit row is given. */
export interface InlineRowProps<T extends TableRecord> {
  onSuccess: (record?: T) => void;
  onCancel: () => void;
  /** The visible columns in display order. */
  columns: Column<T, unknown>[];
  columnTypes: ColumnTypeConfig;
  rowIndex: number;
  documentConfigs?: DocumentConfig[];
  pageConfig?: PageConfig;
  requiredFields?: RequiredFields;
  /** Only when editing a record: the record and the column that was clicked. */
  initialData?: T;
  initialFocusField?: string;
  /** The add row only: how often "Add Record" was pressed again while it is open. */
  addAgain?: number;
  /** The add row only: it makes way for a new add row (what it holds goes on by itself). */
  onMakeRoom?: () => void;
}

/**
 * Wraps a body cell, e.g. with its field history on hover. It stays when its row moves on to
 * another record, so what it keeps must belong to `recordId`. Whether the histories are off (a
 * row is being edited) is not passed down: a wrapper that needs it asks the table's store
 * (`histories-off`), so an edit draws no other row again.
 */
export interface CellWrapperProps {
  kind: RecordKind;
  recordId: string;
  columnId: string;
  children: ReactNode;
}

/** The full history of one record, opened from the row's actions menu. */
export interface RecordHistoryProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  kind: RecordKind;
  recordId: string;
  title: string;
}

/** The toolbar's settings button with its dialog. */
export interface SettingsButtonProps {
  tableId?: string;
  data: readonly TableRecord[];
}

/** The document viewer a chip opens. */
export interface DocumentViewerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  document: AttachmentRef;
  documents: AttachmentRef[];
  kind: RecordKind;
  recordId: string;
}

/** The attach dialog of the documents cell; it reports what it uploaded and deleted. */
export interface AttachDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  recordId: string;
  kind: RecordKind;
  record: TableRecord;
  onUploaded: (ref: AttachmentRef) => void;
  onDeleted: (path: string) => void;
}

/** Parts other modules plug into the table; without them the table does without. */
export interface RecordTableSlots {
  CellWrapper?: ComponentType<CellWrapperProps>;
  RecordHistory?: ComponentType<RecordHistoryProps>;
  SettingsButton?: ComponentType<SettingsButtonProps>;
  DocumentViewer?: ComponentType<DocumentViewerProps>;
  AttachDialog?: ComponentType<AttachDialogProps>;
}

export interface ActionItem {
  label: string;
  onSelect: () => void;
  icon?: ReactNode;
  disabled?: boolean;
  /** A menu entry of the page's own (e.g. one that asks to confirm), drawn instead of the plain one. */
  render?: () => ReactNode;
}

export interface RecordTableProps<T extends TableRecord> {
  columns: RecordColumnDef<T>[];
  data: readonly T[];
  entityType: RecordKind;
  tableId?: string;
  inlineAddRow?: ComponentType<InlineRowProps<T>>;
  getDocuments?: (record: T) => unknown;
  onUpdate?: (id: string, changes: Record<string, unknown>) => Promise<unknown>;
  allowedColumns?: readonly string[];
  customActions?: (record: T) => ActionItem[];
  /** The starting state; its column order, widths and types are taken as the ones stored. */
  initialPreferences?: TablePreferencesInput;
  /** The stored preferences could not be read: nothing is saved over them. */
  preferencesUnavailable?: boolean;
  initialDocumentConfigs?: DocumentConfig[];
  pageConfig?: PageConfig;
  requiredFields?: RequiredFields;
  pendingIds?: ReadonlySet<string>;
  enableRowSelection?: boolean;
  onBatchDelete?: (ids: string[]) => Promise<unknown>;
  rowAlerts?: RowAlerts;
  slots?: RecordTableSlots;
  className?: string;
}
