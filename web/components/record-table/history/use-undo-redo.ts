"use client";
// Undo and redo of a record's last change through the server, with their toasts: sent only while
// the change the view shows as the last is still the one the server would act on. `onDone` runs
// only when the server did it, and the activity feed is told to reload; a stale view reads again.
import { useCallback, useState } from "react";
import { toast } from "sonner";

import { runShownUndo } from "@/components/activity/shown-undo";
import { targetIn, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";
import { EVENTS } from "@/lib/constants";
import { redoAction, undoAction, type AuditLogEntry, type Id } from "@/lib/server-api";

export function useUndoRedo(
  place: Extract<UndoPlace, "record history" | "cell history">,
  entityType: string,
  entityId: Id,
  /** The record's log as the view shows it; null while not read. */
  shownLog: () => readonly AuditLogEntry[] | null,
  onDone: () => void,
  reread: () => void,
) {
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    async (which: UndoKind) => {
      setBusy(true);
      try {
        await runShownUndo({
          place,
          which,
          shown: [{ entityType, entityId, changeId: targetIn(which, shownLog() ?? [])?.id ?? null }],
          send: () => (which === "undo" ? undoAction : redoAction)(entityType, entityId),
          reread,
          done: () => {
            toast.success(which === "undo" ? "Action undone" : "Action redone");
            window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
            onDone();
          },
          failText: which === "undo" ? "Failed to undo" : "Failed to redo",
        });
      } finally {
        setBusy(false);
      }
    },
    [place, entityType, entityId, shownLog, onDone, reread],
  );
  return { busy, undo: () => run("undo"), redo: () => run("redo") };
}
