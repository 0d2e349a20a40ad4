// What the open row tells the user of its saves that did not go out as asked: held behind an
// earlier write, not sent while the connection is down, kept from another user's change, a new
// row taken away, and checks that fail on fields the user is not shown.
import { toast } from "sonner";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { historyFieldOf } from "@/lib/records/history-entries";

export const NEEDS_ATTENTION = "Some fields need attention";
export const HELD_SAVE = "This save waits for the answer to your earlier one";
const HELD_SAVE_NOTE = "The server has not answered your earlier save of this record yet. This one goes out once it does.";
// Until the save goes out, however long the write before it waits to be settled.
const HELD_SAVE_TOAST_MS = Infinity;
export const NOT_SAVED = "Not saved";
export const NOT_SAVED_YET = "Not saved yet";
export const KEPT = "Your waiting save was not sent";
const KEPT_NOTE = "What you typed is kept in the row: press Enter to save it over their value.";
const KEPT_OWN_NOTE = "What you typed is kept in the row: press Enter to save it over that value.";
export const NOT_SHOWN = "its column is not shown to you";
export const NEW_ROW_OPEN = "A new record is already open";
export const NEW_ROW_OPEN_NOTE = "Press Enter to save it, or Esc to cancel it, before adding the next.";

/** A save waits behind an earlier write of the record; one note per row (`id`). */
export const tellHeld = (id: string) => toast.info(HELD_SAVE, { id, description: HELD_SAVE_NOTE, duration: HELD_SAVE_TOAST_MS });

/** A save not sent, the connection being down: the record named, until it goes (`id`). */
export const tellOffline = (id: string, label: string) =>
  toast.warning(NOT_SAVED_YET, { id, description: `${label} is not saved yet: the connection is down. It is sent once the connection is back.`, duration: Infinity });

/** A save not sent while the connection was down, now back: it waits for the read of what the server holds (`id`). */
export const tellReadingBack = (id: string, label: string) =>
  toast.warning(NOT_SAVED_YET, {
    id,
    description: `${label} is not saved yet: the connection is back, and the page is reading what the server holds of it first. It is sent once that read is done.`,
    duration: Infinity,
  });

/** A held save not sent: another user (or the user's other window, `mine`) changed what it would send meanwhile. */
export const tellKept = (labels: readonly string[], mine = false) =>
  toast.warning(`${KEPT}: ${mine ? "your other window" : "another user"} changed ${labels.join(", ")} meanwhile`, { description: mine ? KEPT_OWN_NOTE : KEPT_NOTE, duration: 10_000 });

export const SEND_ANYWAY = "Send it anyway";

/**
 * A held save of a row no longer open not sent: `label` names its record, `by` who changed
 * `labels` meanwhile. It stays until the user sends it anyway or closes the note.
 */
export const tellKeptClosed = (label: string, labels: readonly string[], by: string, send: () => void) =>
  toast.warning(`${KEPT}: ${by} changed ${labels.join(", ")} meanwhile`, {
    description: `${label}: what you typed in ${labels.join(", ")} is not saved. Send it anyway to save it over their value.`,
    duration: Infinity,
    action: { label: SEND_ANYWAY, onClick: send },
  });

/** Another user changed `labels` of a record no longer open while the user's save of them was out. */
export const tellChangedWhileOut = (label: string, labels: readonly string[]) =>
  toast.warning(`Another user changed ${labels.join(", ")} while your save was out`, {
    description: `${label}: your save went out before their change and may reach the server after it, replacing their value. The list shows what the server holds.`,
    duration: Infinity,
  });

/** A new row taken away before it was created. */
export const tellNotSaved = (label: string, why: string) => toast.warning(NOT_SAVED, { description: `${label} was not saved.${why}`, duration: Infinity });

/** Each field's message, named by its column's label (`labelOf`), or with why the user cannot see it. */
export function namedText(messages: Readonly<Record<string, string>>, columns: InlineRowProps<TableRecord>["columns"], labelOf: (field: string) => string): string {
  const shown = new Set(columns.map((c) => historyFieldOf(c.id)));
  return Object.entries(messages)
    .map(([field, message]) => (shown.has(field) ? `${labelOf(field)}: ${message}` : `${message}: ${NOT_SHOWN}`))
    .join("; ");
}

/** The messages of fields the user is not shown, each with why they cannot see it; undefined when every one is shown. */
export function unseenText(messages: Readonly<Record<string, string>>, columns: InlineRowProps<TableRecord>["columns"]): string | undefined {
  const shown = new Set(columns.map((c) => historyFieldOf(c.id)));
  const unseen = Object.entries(messages).filter(([field]) => !shown.has(field));
  return unseen.length === 0 ? undefined : unseen.map(([, message]) => `${message}: ${NOT_SHOWN}.`).join(" ");
}
