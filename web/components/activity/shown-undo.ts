// The one way a view's Undo or Redo goes out: only while the change it shows is still the one the
// server would act on (else nothing is sent, the view reads again and says so), with the outcome
// told as every undo's is.
import { toast } from "sonner";

import { toastUndoFailure } from "@/components/ui/write-toast";
import { staleText, stillLatest, type ShownTarget, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";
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
  let current: boolean;
  try {
    current = await stillLatest(press.which, press.shown);
  } catch (err) {
    toast.error(formatError(err));
    return;
  }
  if (!current) {
    toast.warning(staleText(press.which, press.place));
    press.reread();
    return;
  }
  const outcome = await press.send();
  if (outcome.success) return press.done(outcome);
  toastUndoFailure(outcome, press.failText);
}
