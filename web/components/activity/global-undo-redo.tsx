"use client";
// Ctrl/Meta+Z undoes and Ctrl+Shift+Z or Ctrl+Y redoes the signed-in user's latest action
// anywhere in the working pages; text fields' own undo does not happen. Like every Undo, it goes
// out only while that action is still the latest change of every record it touches (another
// user's correction since keeps it back, and the user is told who). One press is one undo:
// a held key's repeats send nothing, and while an undo or redo is out or unanswered a press
// sends nothing either (the page says it is still waiting).
import { useEffect, useRef } from "react";
import { toast } from "sonner";

import { toastWriteError, writeToastId } from "@/lib/writes/write-toast";
import { lastActionText, type FeedUser } from "@/lib/activity/labels";
import { visibleFieldsOf } from "@/lib/activity/visible-fields";
import { runLastAction } from "@/lib/activity/last-action";
import { elsewhereText, staleText } from "@/lib/activity/undo-check";
import { pageHistoryCache } from "@/components/record-table/history/page-history-cache";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { formatError, getCurrentUser, type Id } from "@/lib/server-api";

export type UndoRedoKey = "undo" | "redo" | null;

export function undoRedoOf(e: Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "shiftKey" | "key">): UndoRedoKey {
  if (!e.ctrlKey && !e.metaKey) return null;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return null;
}

export function GlobalUndoRedo(): null {
  const user = useRef<Promise<FeedUser | null> | null>(null);

  // Asked once, and a press made before the answer waits for it: every press names the same
  // user. Without it null is sent, and the server takes the session's user.
  useEffect(() => {
    user.current = getCurrentUser().then(
      (u) => (u ? { id: u.id, name: u.name, role: u.role, permissions: u.permissions } : null),
      (err) => (AppLogger.error("[GlobalUndoRedo] Failed to get current user:", err), null),
    );
  }, []);

  useEffect(() => {
    const run = async (kind: "undo" | "redo") => {
      const undo = kind === "undo";
      const me = (await user.current) ?? null;
      // A refusal names only the columns the user may see.
      const visible = (since: { entityType: string } | null | undefined) => (since ? visibleFieldsOf(me, since.entityType) : null);
      return runLastAction(kind, (me?.id ?? null) as Id | null, {
        done: (result, settledKey) => {
          AppLogger.info(`[GlobalUndoRedo] ${undo ? "Undid" : "Redid"}: ${JSON.stringify(result)}`);
          // Settled by a read, the answer's words are not known: only that it was done.
          const text = typeof result?.entityType === "string" ? lastActionText(undo ? "Undid" : "Redid", result) : undo ? "Undone after all" : "Redone after all";
          toast.success(text, { id: settledKey === undefined ? undefined : writeToastId(settledKey) });
          window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
        },
        failed: (err) => {
          const text = formatError(err);
          const nothing = undo ? "nothing to undo" : "nothing to redo";
          toast.error(text.toLowerCase().includes(nothing) ? (undo ? "Nothing to undo" : "Nothing to redo") : text);
        },
        open: (err) => void toastWriteError(err, undefined, { absent: kind, ownDone: true }),
        stale: (since) => {
          toast.warning(staleText(kind, undo ? "Ctrl+Z" : "Ctrl+Y", since, visible(since)));
          if (since) pageHistoryCache.invalidate(since.entityType, since.entityId);
          window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
        },
        elsewhere: (acted) => {
          toast.warning(elsewhereText(kind, acted, visible(acted[0])));
          for (const a of acted) pageHistoryCache.invalidate(a.entityType, a.entityId);
          window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
        },
        nothing: () => void toast.error(undo ? "Nothing to undo" : "Nothing to redo"),
      });
    };
    const onKey = (e: KeyboardEvent) => {
      const kind = undoRedoOf(e);
      if (kind === null) return;
      e.preventDefault();
      // A held key's repeats are not presses.
      if (e.repeat) return;
      void run(kind);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return null;
}
