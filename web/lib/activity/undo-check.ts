// Undo and redo act on a change the view shows: the server undoes (redoes) a record's latest
// change, or a whole batch, whichever that is by the time the command arrives. Every place that
// offers them checks first, from the records' logs read again, that what it would act on is still
// the change it shows; otherwise nothing is sent, the view reads again and the user is told.
import { lastRedoableChange, lastUndoableChange } from "@/lib/records/history-entries";
import { getAuditLogs, type AuditLogEntry, type Id } from "@/lib/server-api";

export type UndoKind = "undo" | "redo";

/**
 * Every place that offers Undo or Redo of a change it shows, with what it offers and how the user
 * names what it shows. Ctrl+Z and Ctrl+Y are not among them: they act on the user's own latest
 * action, which no view shows.
 */
export const UNDO_PLACES = {
  "feed row": { offers: ["undo"], view: "list" },
  "batch row": { offers: ["undo", "redo"], view: "list" },
  "record history": { offers: ["undo", "redo"], view: "history" },
  "cell history": { offers: ["undo", "redo"], view: "history" },
} as const satisfies Record<string, { offers: readonly UndoKind[]; view: "list" | "history" }>;

export type UndoPlace = keyof typeof UNDO_PLACES;

/**
 * What a press acts on as the view shows it, per record: the change of the record it would undo
 * (redo), or null when the view shows none.
 */
export interface ShownTarget {
  entityType: string;
  entityId: Id;
  changeId: unknown;
}

/** The change of a record an undo (redo) acts on, as a log shows it. */
export function targetIn(which: UndoKind, entries: readonly AuditLogEntry[]): AuditLogEntry | undefined {
  return which === "undo" ? lastUndoableChange(entries) : lastRedoableChange(entries);
}

const idText = (id: unknown) => (id === undefined || id === null ? null : String(id));

// A batch names many records; their logs are read a few at a time.
const READS_AT_ONCE = 8;

/** Whether every shown target is still what an undo (redo) would act on now. Fails when a log cannot be read. */
export async function stillLatest(which: UndoKind, shown: readonly ShownTarget[]): Promise<boolean> {
  const queue = [...shown];
  let current = true;
  const worker = async () => {
    for (let next = queue.shift(); next !== undefined && current; next = queue.shift()) {
      const log = await getAuditLogs(next.entityType, next.entityId);
      if (idText(targetIn(which, log)?.id) !== idText(next.changeId)) current = false;
    }
  };
  await Promise.all(Array.from({ length: Math.min(READS_AT_ONCE, queue.length) }, worker));
  return current;
}

/** What the user is told when a press was not sent as the view was stale. */
export function staleText(which: UndoKind, place: UndoPlace): string {
  const done = which === "undo" ? "undone" : "redone";
  const view = UNDO_PLACES[place].view === "list" ? "The list" : "The history";
  return place === "batch row"
    ? `Nothing was ${done}: this batch is no longer the latest change of its records. ${view} now shows it as it stands.`
    : `Nothing was ${done}: this change is no longer the latest of its record. ${view} now shows it as it stands.`;
}
