// The way a view's Undo or Redo goes out: through the one check (sent only while the change it
// names is still the latest of every record it touches; else nothing is sent, the view reads
// again and says who changed what since), with the outcome told as every undo's is; one whose
// answer was lost is settled by the write path, from a read of the changes it named.
import { toast } from "sonner";

import { toastUndoFailure } from "@/lib/writes/write-toast";
import { sendIfLatest, staleText, type ShownTarget, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";
import { formatError, type UndoOutcome } from "@/lib/server-api";

export interface ShownUndo {
  place: UndoPlace;
  which: UndoKind;
  /** What the press acts on as the view shows it. */
  shown: readonly ShownTarget[];
  send(): Promise<UndoOutcome>;
  /** Reads the view again. */
  reread(): void;
  done(outcome: UndoOutcome): void;
  /** The refusal's text when the server gives none. */
  failText: string;
}

export async function runShownUndo(press: ShownUndo): Promise<void> {
  let end;
  try {
    end = await sendIfLatest(press.which, press.shown, press.send);
  } catch (err) {
    toast.error(formatError(err));
    return;
  }
  if (end.kind === "nothing") return void toast.error(press.which === "undo" ? "Nothing to undo" : "Nothing to redo");
  if (end.kind === "stale") {
    toast.warning(staleText(press.which, press.place, end.since));
    press.reread();
    return;
  }
  const outcome = end.result;
  if (outcome.success) return press.done(outcome);
  toastUndoFailure(outcome, press.failText);
}
