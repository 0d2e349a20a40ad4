"use client";
// Undo and redo of a record's last change through the server, with their toasts: sent only while
// the change the view names is still the one the server would act on. `onDone` runs only when the
// server did it, and the activity feed is told to reload; a stale view reads again.
import { useCallback, useState } from "react";
import { toast } from "sonner";

import { runShownUndo } from "@/components/activity/shown-undo";
import type { UndoKind, UndoPlace } from "@/lib/activity/undo-check";
import { EVENTS } from "@/lib/constants";
import { redoAction, undoAction, type AuditLogEntry, type Id } from "@/lib/server-api";

export function useUndoRedo(
  place: Extract<UndoPlace, "record history" | "cell history">,
  entityType: string,
  entityId: Id,
  /** The change a press acts on as the view shows it; null when it offers none. */
  shownTarget: (which: UndoKind) => AuditLogEntry | null | undefined,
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
          shown: [{ entityType, entityId, changeId: shownTarget(which)?.id ?? null }],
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
    [place, entityType, entityId, shownTarget, onDone, reread],
  );
  return { busy, undo: () => run("undo"), redo: () => run("redo") };
}
