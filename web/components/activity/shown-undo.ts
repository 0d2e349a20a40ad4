// The way a view's Undo or Redo goes out: it names the changes it acts on as the view shows them,
// and the write path sends it only while they are still what the server would act on (else
// nothing is sent, the view reads again and says who changed what since, in the columns the user
// may see); where the server acted on another change after all, the page says so at once. One
// whose answer was lost is settled by the write path, from a read of the changes it named, and
// is never offered to be sent again.
import { toast } from "sonner";

import { toastUndoFailure } from "@/lib/writes/write-toast";
import { elsewhereText, pressEnd, staleText, type ShownTarget, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";
import { formatError, type UndoOutcome } from "@/lib/server-api";

export interface ShownUndo {
  place: UndoPlace;
  which: UndoKind;
  /** What the press acts on as the view shows it. */
  shown: readonly ShownTarget[];
  /** Sends the command, naming `shown`. */
  send(shown: readonly ShownTarget[]): Promise<UndoOutcome>;
  /** Reads the view again. */
  reread(): void;
  done(outcome: UndoOutcome): void;
  /** The refusal's text when the server gives none. */
  failText: string;
  /** The fields of the columns the user may see; null or absent when nothing is hidden. */
  visible?: ReadonlySet<string> | null;
}

export async function runShownUndo(press: ShownUndo): Promise<void> {
  let end;
  try {
    end = await pressEnd(() => press.send(press.shown));
  } catch (err) {
    toast.error(formatError(err));
    return;
  }
  if (end.kind === "nothing") return void toast.error(press.which === "undo" ? "Nothing to undo" : "Nothing to redo");
  if (end.kind === "stale") {
    toast.warning(staleText(press.which, press.place, end.since, press.visible));
    press.reread();
    return;
  }
  if (end.kind === "elsewhere") {
    toast.warning(elsewhereText(press.which, end.acted, press.visible));
    press.reread();
    return;
  }
  const outcome = end.result;
  if (outcome.success) return press.done(outcome);
  toastUndoFailure(outcome, press.failText, press.which);
}
