"use client";
// Undo and redo of a record's last change through the server, with their toasts; `onDone` runs
// only when the server did it, and the activity feed is told to reload.
import { useCallback, useState } from "react";
import { toast } from "sonner";

import { toastUndoFailure } from "@/components/ui/write-toast";
import { EVENTS } from "@/lib/constants";
import { redoAction, undoAction, type Id } from "@/lib/server-api";

export function useUndoRedo(entityType: string, entityId: Id, onDone: () => void) {
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    async (which: "undo" | "redo") => {
      setBusy(true);
      try {
        const outcome = await (which === "undo" ? undoAction : redoAction)(entityType, entityId);
        if (outcome.success) {
          toast.success(which === "undo" ? "Action undone" : "Action redone");
          window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
          onDone();
        } else {
          toastUndoFailure(outcome, which === "undo" ? "Failed to undo" : "Failed to redo");
        }
      } finally {
        setBusy(false);
      }
    },
    [entityType, entityId, onDone],
  );
  return { busy, undo: () => run("undo"), redo: () => run("redo") };
}
