// What a record kind tells the shared inline row: how its values come from a record and go to
// the server, which fields it checks, pads, keeps unique and saves late, and its own cells.
import type { ReactNode } from "react";

import type { TableRecord } from "@/components/record-table";
import type { MaskedDateStatus, FieldIssue } from "@/lib/records/inline";
import type { ColumnTypeSetting } from "@/lib/records/search";
import type { RecordKind, RequiredFields, WriteOptions } from "@/lib/server-api";
import type { RowDialog } from "@/lib/records/row";

export type RowValues = Record<string, unknown>;

export interface RowCheckContext {
  year: number;
  requiredFields?: RequiredFields;
  dateStatus: Readonly<Record<string, MaskedDateStatus | undefined>>;
  /** The date format named in invalid-format messages. */
  format?: string;
}

export interface UniqueRule {
  field: string;
  /** The field error for a taken value, e.g. "PV no. already exists". */
  message: string;
}

export interface SelectField {
  field: string;
  options: readonly string[];
}

/** Everything a kind-specific cell may use of the row. */
export interface RowCellApi {
  values: RowValues;
  record?: TableRecord;
  isNew: boolean;
  /** The field's shown error: a validation or uniqueness message, else the empty-field hint. */
  errorOf(field: string): string | undefined;
  setField(field: string, value: unknown): void;
  /** Leaving a box: the trigger matrix (validate, save now, save later). */
  leave(field: string, next: EventTarget | null): void;
  save(close: boolean): void;
  cancel(): void;
  focusFirst?: boolean;
}

export interface RecordRowKind {
  kind: RecordKind;
  /** The type of the DATA_CHANGED events the row dispatches, e.g. "BankPayment". */
  entityName: string;
  tableId: string;
  /** Named in the log lines: "Created <noun>", "Updated <noun>". */
  noun: string;
  /** The field whose value the required-field rules and document configurations are keyed by. */
  typeField?: string;
  /** Columns that never take the first focus of a row. */
  skipFirstFocus: readonly string[];
  dateFields: readonly string[];
  /** Saved 5 s after they are left (chosen from lists, so the user may come back). */
  delayedFields: readonly string[];
  selects: readonly SelectField[];
  flags: readonly string[];
  unique: readonly UniqueRule[];
  /** The row's values for a record, or the defaults for a new row. */
  valuesOf(record?: TableRecord): RowValues;
  /** What a box keeps of typed text (digits only, cut to length), by field. */
  typed?(field: string, text: string): unknown;
  /** What a box holds once left (a padded number). */
  left?(field: string, value: unknown): unknown;
  /** Values that follow from a change (a reconciled flag completes the status). */
  derive?(values: RowValues, field: string): RowValues;
  /** A refusal toast for a flag change, or null when it may change. */
  flagRefusal?(values: RowValues, field: string, checked: boolean): string | null;
  check(values: RowValues, context: RowCheckContext): FieldIssue[];
  /** Fields required for the row's current type. */
  requiredNow(values: RowValues, requiredFields?: RequiredFields): string[];
  /** A new row's serial number arriving counts as a change (Escape then asks). */
  serialIsChange?: boolean;
  /** The narration box shows the placeholder while the inputs are incomplete. */
  narrationPlaceholder?: boolean;
  /** A new row is created as soon as a left box makes every field valid. */
  createOnLeave?: boolean;
  /** The id a new record is created with (made by the client), or none. */
  newId?(): string;
  /** Empty boxes of an opened record are hinted "Field is empty", except these unless required. */
  hintExceptions?: readonly string[];
  /** The narration built from the values, or the placeholder while they are incomplete. */
  buildNarration?(values: RowValues): string;
  /** The request of a save, without the narration (the row adds it). */
  toRequest(values: RowValues, context: { year: number }): Record<string, unknown>;
  /** `options.key`: the write it is (the row's own create, whatever its values). */
  create(request: Record<string, unknown>, options?: WriteOptions): Promise<TableRecord>;
  update(id: string | number, changes: Record<string, unknown>): Promise<TableRecord>;
  checkUnique(field: string, value: string, year: number, excludeId: string | number | null): Promise<boolean>;
  fieldMemory?: { columnId: string; linkedColumnId: string };
  /** A cell of the kind's own; undefined falls back to the row's cell for the column type. */
  renderCell?(columnId: string, setting: ColumnTypeSetting, api: RowCellApi): ReactNode | undefined;
  /** Other fields than its own that a kind's own cell shows, by column (a suggestion box's link). */
  cellReads?: Readonly<Record<string, readonly string[]>>;
}

/** The inline row's state and save procedure, as its cells use them. */
export interface RecordRowState {
  values: RowValues;
  /** The values as they are now, also between renders (callbacks that run one after another). */
  current(): RowValues;
  isNew: boolean;
  record?: TableRecord;
  /** The opened record's id, or the id a new row will be created with (when the kind names one). */
  recordId?: string | number;
  saving: boolean;
  /** The field's validation or uniqueness message. */
  errorOf(field: string): string | undefined;
  setField(field: string, value: unknown): void;
  setDateStatus(field: string, status: MaskedDateStatus): void;
  validateField(field: string): void;
  /** A box was left: pad, check uniqueness, then save now or later as the field asks. */
  leave(field: string, next: EventTarget | null): void;
  /** Focus gone from one of the row's buttons to `next`. */
  leaveRow(next: EventTarget | null): void;
  /** A value was chosen (a select or a flag): an opened record saves and stays open. */
  chosen(): void;
  /** Saves (create or changed fields); resolves true when saved. */
  save(close: boolean): Promise<boolean>;
  /** Escape or the cancel check: closes an untouched row, else asks. */
  requestCancel(): void;
  /** The row's Cancel button: closes at once without saving, on what is stored while a save of the row's has no answer. */
  cancel(): void;
  unsavedOpen: boolean;
  setUnsavedOpen(open: boolean): void;
  /** The unsaved-changes question answered. */
  answerQuestion(choice: "stay" | "discard" | "save"): void;
  /** A dialog of the row (its attach dialog, a document's viewer) opens or closes: while it is open, leaving a box or the row saves nothing. */
  setDialogOpen(dialog: Exclude<RowDialog, "match">, open: boolean): void;
  /** A stored record like the row's that is not its own create's: the user's choice. */
  match: MatchChoice;
}

export interface MatchChoice {
  /** What the stored record is, while the question is open; null otherwise. */
  shown: string | null;
  /** Take the stored record: the row closes on it. */
  keep(): void;
  /** Create the row's record all the same. */
  create(): void;
  /** Back to the row; a save asks again. */
  stay(): void;
}
