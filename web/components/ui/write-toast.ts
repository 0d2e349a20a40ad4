// How the pages tell the user what became of a write that did not succeed: a write without an
// answer is "not answered yet", never a failure; a second press of a write still out is a short
// note; anything else is the failure it is.
import { toast } from "sonner";

import { formatError, isWriteBusy, isWriteUnknown, MAY_DOUBLE, NOT_ANSWERED_NOTE, settleWrite } from "@/lib/server-api";

/** True when the error was a failure (shown as one); false for an unanswered or unsent write. */
export function toastWriteError(err: unknown, failure?: string): boolean {
  if (isWriteUnknown(err)) {
    // One toast per write, however often it is pressed.
    toast.warning(err.message, { id: `write:${err.key}`, description: NOT_ANSWERED_NOTE });
    return false;
  }
  if (isWriteBusy(err)) {
    // Pressed again while the first is unanswered: the user may choose to send it again, told
    // that it may then be done twice.
    const key = err.key;
    toast.info(err.message, {
      id: `write:${key}`,
      ...(err.unknown ? { description: MAY_DOUBLE, action: { label: "Allow sending again", onClick: () => settleWrite(key, { kind: "released" }) } } : {}),
    });
    return false;
  }
  const text = formatError(err);
  if (failure === undefined) toast.error(text);
  else toast.error(failure, { description: text });
  return true;
}

/** An undo or redo that did not succeed: unanswered or not sent, else refused with its message. */
export function toastUndoFailure(outcome: { message?: string; open?: Error }, fallback: string): void {
  if (outcome.open) toastWriteError(outcome.open);
  else toast.error(outcome.message || fallback);
}
