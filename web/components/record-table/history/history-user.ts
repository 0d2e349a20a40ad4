"use client";
// Whose history this is: the signed-in user, given by the page, decides whether Undo of a record's
// last change is offered, as the activity feed decides it (an administrator anyone's, any other
// user only their own; the server refuses the rest).
import { createContext, useContext } from "react";

import { mayUndoChangesOf, type FeedUser } from "@/lib/activity/labels";
import { lastRedoableChange, lastUndoableChange } from "@/lib/records/history-entries";
import type { AuditLogEntry } from "@/lib/server-api";

/** The signed-in user; null while not known. Without a provider nothing is limited. */
export const HistoryUserContext = createContext<FeedUser | null | undefined>(undefined);

/** The columns the user may see, where the table limits them: a history names no other field. */
export const HistoryColumnsContext = createContext<readonly string[] | null | undefined>(undefined);

const authorOf = (e: AuditLogEntry) => ({ changedBy: typeof e.changedBy === "string" ? e.changedBy : null, userId: e.userId });

/** Whether to offer Undo of the record whose log is `entries` (null: not read yet). */
export function useMayUndoLast(entries: readonly AuditLogEntry[] | null): boolean {
  const user = useContext(HistoryUserContext);
  if (user === undefined) return true;
  if (user === null) return false;
  if (user.role === "ADMIN") return true;
  const last = entries ? lastUndoableChange(entries) : undefined;
  return last !== undefined && mayUndoChangesOf(user, [authorOf(last)]);
}

/**
 * Whether to offer Redo: not to a user whose redo would apply another user's change again (the
 * server refuses it). With nothing to redo it stays offered, and the server says so.
 */
export function useMayRedoLast(entries: readonly AuditLogEntry[] | null): boolean {
  const user = useContext(HistoryUserContext);
  if (user === undefined) return true;
  if (user === null) return false;
  if (user.role === "ADMIN") return true;
  if (entries === null) return false;
  const next = lastRedoableChange(entries);
  return next === undefined || mayUndoChangesOf(user, [authorOf(next)]);
}

/** Whose a change is, as a reason names it: "Admin's", else "another user's". */
export const whoseText = (target: AuditLogEntry): string =>
  typeof target.changedBy === "string" && target.changedBy !== "" ? `${target.changedBy}'s` : "another user's";

/** Why Undo (Redo) is not offered: the change it would act on is another user's. */
export function notTheirsText(which: "undo" | "redo", target: AuditLogEntry): string {
  return `${which === "undo" ? "Undo" : "Redo"} is off: the record's latest change is ${whoseText(target)}: only they or an administrator can ${which} it.`;
}

/**
 * Said where Undo (Redo) is not offered to this user as the change it would act on is another
 * user's; null where it is offered, or the user is not known yet.
 */
export function useNotTheirsReason(entries: readonly AuditLogEntry[] | null, which: "undo" | "redo"): string | null {
  const user = useContext(HistoryUserContext);
  if (!user || user.role === "ADMIN" || entries === null) return null;
  const target = which === "undo" ? lastUndoableChange(entries) : lastRedoableChange(entries);
  if (!target || mayUndoChangesOf(user, [authorOf(target)])) return null;
  return notTheirsText(which, target);
}
