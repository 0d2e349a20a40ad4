"use client";
// Undo and redo of a record's last change through the server, with their toasts: sent only while
// the change the view names is still the one the server would act on. `onDone` runs only when the
// server did it, and the activity feed is told to reload; a stale view reads again.
import { useCallback, useState } from "react";
import { toast } from "sonner";

import { runShownUndo } from "@/components/activity/shown-undo";
import type { ShownTarget, UndoKind, UndoPlace } from "@/lib/activity/undo-check";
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
  /** A cell's field: the press acts only on a change of that field alone. */
  onlyField?: string,
  /** The fields of the columns the user may see, for the words of a refusal. */
  visible?: ReadonlySet<string> | null,
) {
  const [busy, setBusy] = useState(false);
  const shownOf = useCallback(
    (which: UndoKind): ShownTarget[] => {
      const target = shownTarget(which);
      if (!target) return [];
      return [{ entityType, entityId, changeId: target.id ?? null, ...(onlyField === undefined ? {} : { fields: [onlyField] }) }];
    },
    [entityType, entityId, shownTarget, onlyField],
  );
  const run = useCallback(
    async (which: UndoKind) => {
      setBusy(true);
      try {
        await runShownUndo({
          place,
          which,
          shown: shownOf(which),
          send: (shown) => (which === "undo" ? undoAction : redoAction)(entityType, entityId, shown),
          reread,
          done: () => {
            toast.success(which === "undo" ? "Action undone" : "Action redone");
            window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
            onDone();
          },
          failText: which === "undo" ? "Failed to undo" : "Failed to redo",
          visible,
        });
      } finally {
        setBusy(false);
      }
    },
    [place, entityType, entityId, shownOf, onDone, reread, visible],
  );
  return { busy, undo: () => run("undo"), redo: () => run("redo") };
}
