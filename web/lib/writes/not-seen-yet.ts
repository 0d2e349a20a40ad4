// What the user is told of a write whose outcome was unknown when a read, made once the server
// could have been done, does not show it. Nothing bounds how long a server works on a write, so
// that read proves nothing: the write is "not in the list yet" or "not undone yet", never "not
// stored" or "not undone", and sending it again may do it twice (an undo, act on the change before it). Its late answer or a push still
// settles it.
import { toast } from "sonner";

import { MAY_DOUBLE } from "@/lib/server-api";

/** What the write was: a record's create, a reminder rule's, a user's, an auto add's entries, an undo, a redo, a delete. */
export type UnseenWrite = "record" | "reminder" | "user" | "entries" | "undo" | "redo" | "delete";

const TITLES: Record<UnseenWrite, string> = {
  record: "Not in the list yet",
  reminder: "The reminder is not in the list yet",
  user: "The user is not in the list yet",
  entries: "The entries are not in the list yet",
  undo: "Not undone yet",
  redo: "Not redone yet",
  delete: "Not deleted yet",
};

// An undo or redo sent again would not repeat the first but act on the change before it.
export const UNDO_NOTE = "The server may still do it: sent again, it would act on the change before it.";
// A delete done twice deletes nothing more: its note says only that it may still happen.
const DELETE_NOTE = "The server still lists it, but it may still delete it: the list follows when it does.";

/** Every kind of write the pages tell of this way. */
export const UNSEEN_WRITES = Object.keys(TITLES) as UnseenWrite[];

export const notSeenYetTitle = (what: UnseenWrite): string => TITLES[what];

/** The note under the title: what was sent, when named, and that sending it again may do it twice. */
export const notSeenYetNote = (what: UnseenWrite, label?: string): string =>
  `${label ? `${label}. ` : ""}${what === "delete" ? DELETE_NOTE : what === "undo" || what === "redo" ? UNDO_NOTE : MAY_DOUBLE}`;

export interface NotSeenYetOptions {
  /** What was sent, as the user tells it. */
  label?: string;
  /** The toast it replaces. */
  id?: string;
  /** The user's choice to send it again. */
  sendAgain?: { label: string; onClick: () => void };
}

export function toastNotSeenYet(what: UnseenWrite, { label, id, sendAgain }: NotSeenYetOptions = {}): void {
  // It stays until the user closes it: what they do next depends on it.
  toast.warning(TITLES[what], { id, description: notSeenYetNote(what, label), duration: Infinity, ...(sendAgain ? { action: sendAgain } : {}) });
}
