// Reading audit log entries for display: which fields an entry changed, when, and how a field
// key reads as a label.
import { format, isValid, parseISO } from "date-fns";

import { canUndoEntry } from "@/lib/activity/labels";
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

/**
 * The change an undo of the record would revert: the latest entry that can be undone (not an undo
 * or redo line, not a Tally post, not undone already). Latest by its time, else by the log's
 * order, newest first.
 */
export function lastUndoableChange(entries: readonly AuditLogEntry[]): AuditLogEntry | undefined {
  let last: AuditLogEntry | undefined;
  let lastAt = -Infinity;
  for (const entry of entries) {
    if (typeof entry.action !== "string" || !canUndoEntry(entry.action, entry.isUndone === true)) continue;
    const at = typeof entry.createdAt === "string" ? Date.parse(entry.createdAt) : NaN;
    if (last === undefined || (Number.isFinite(at) && at > lastAt)) {
      last = entry;
      if (Number.isFinite(at)) lastAt = at;
    }
  }
  return last;
}

/** Whether an undo of the record whose log is `entries` would revert the change `id`. */
export function undoWouldRevert(entries: readonly AuditLogEntry[], id: unknown): boolean {
  const last = lastUndoableChange(entries);
  return last !== undefined && last.id !== undefined && String(last.id) === String(id);
}

const timeOf = (entry: AuditLogEntry): number => (typeof entry.createdAt === "string" ? Date.parse(entry.createdAt) : NaN);

/**
 * The change a redo of the record would apply again: undo always takes the latest change not
 * undone, so the undone changes after the latest one still standing are a stack, and the oldest
 * of them is the one undone last. None when a change stands after every undone one.
 */
export function lastRedoableChange(entries: readonly AuditLogEntry[]): AuditLogEntry | undefined {
  // The log's order is newest first; the time decides where it is known.
  const changes = entries
    .map((entry, i) => ({ entry, i }))
    .filter(({ entry }) => typeof entry.action === "string" && canUndoEntry(entry.action, false))
    .sort((a, b) => {
      const ta = timeOf(a.entry);
      const tb = timeOf(b.entry);
      return Number.isFinite(ta) && Number.isFinite(tb) && ta !== tb ? ta - tb : b.i - a.i;
    })
    .map(({ entry }) => entry);
  const standing = changes.findLastIndex((e) => e.isUndone !== true);
  return changes[standing + 1];
}
