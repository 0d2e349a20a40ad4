// Reading audit log entries for display: which fields an entry changed, when, and how a field
// key reads as a label.
import { format, isValid, parseISO } from "date-fns";

import type { AuditLogEntry, FieldChange } from "@/lib/server-api";
import { HISTORY_EXCLUDED_FIELDS } from "@/lib/format";

export type Diff = Record<string, FieldChange>;

export function diffOf(entry: AuditLogEntry): Diff | null {
  const diff = entry.diff;
  return diff && typeof diff === "object" && !Array.isArray(diff) ? (diff as Diff) : null;
}

// The record field a column shows, where the column's id is not the field's name: the documents
// column is "docs", the audit log names its changes "documents".
const COLUMN_FIELDS: Readonly<Record<string, string>> = { docs: "documents" };
export const historyFieldOf = (columnId: string): string => COLUMN_FIELDS[columnId] ?? columnId;

// Every record shows its documents column, whatever columns the user may see.
const ALWAYS_SHOWN = ["docs"];

// The fields of the columns the user may see; null when the table does not limit them.
export function visibleHistoryFields(columns: readonly string[] | null | undefined): ReadonlySet<string> | null {
  return columns ? new Set([...columns, ...ALWAYS_SHOWN].map(historyFieldOf)) : null;
}

// The entries that changed one field, as a cell shows them.
export function entriesOfField(entries: readonly AuditLogEntry[], field: string): AuditLogEntry[] {
  return entries.filter((e) => Boolean(diffOf(e)?.[field]));
}

// The fields a timeline entry lists: none of the Tally flags, and only columns the user may see
// when the table limits them.
export function shownDiffFields(diff: Diff | null, visible?: ReadonlySet<string> | null): string[] {
  if (!diff) return [];
  return Object.keys(diff).filter((f) => !HISTORY_EXCLUDED_FIELDS.has(f) && (!visible || visible.has(f)));
}

// An entry whose changes all lie in hidden columns says nothing the user may read.
export function isEntryVisible(entry: AuditLogEntry, visible?: ReadonlySet<string> | null): boolean {
  if (!visible) return true;
  const diff = diffOf(entry);
  if (!diff || Object.keys(diff).length === 0) return true;
  return Object.keys(diff).some((f) => visible.has(f));
}

export function entryTime(createdAt: unknown, pattern: string): string {
  if (typeof createdAt !== "string" || createdAt === "") return "Unknown";
  const date = parseISO(createdAt);
  return isValid(date) ? format(date, pattern) : "Unknown";
}

// `pvDate` reads "Pv Date:".
export function fieldKeyLabel(field: string): string {
  const words = field.split(/(?=[A-Z])/).filter((w) => w !== "");
  return `${words.map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join(" ")}:`;
}

export const isDocumentsField = (field: string) => field.toLowerCase() === "documents";

// What an undo (redo) of the record acts on follows the server's own rule, as the write path reads it.
export { lastRedoableChange, lastUndoableChange } from "@/lib/undo-model";
import { lastUndoableChange } from "@/lib/undo-model";

/** Whether an undo of the record whose log is `entries` would revert the change `id`. */
export function undoWouldRevert(entries: readonly AuditLogEntry[], id: unknown): boolean {
  const last = lastUndoableChange(entries);
  return last !== undefined && last.id !== undefined && String(last.id) === String(id);
}
