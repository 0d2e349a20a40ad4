// How the pages tell the user what became of a write that did not succeed: a write without an
// answer is "not answered yet", never a failure; a second press of a write still out is a short
// note; anything else is the failure it is.
import { toast } from "sonner";

import { formatError } from "@/lib/api/errors";
import { isWriteBusy, isWriteUnknown, NOT_ANSWERED_NOTE } from "@/lib/api/write";

/** True when the error was a failure (shown as one); false for an unanswered or unsent write. */
export function toastWriteError(err: unknown, failure?: string): boolean {
  if (isWriteUnknown(err)) {
    // One toast per write, however often it is pressed.
    toast.warning(err.message, { id: `write:${err.key}`, description: NOT_ANSWERED_NOTE });
    return false;
  }
  if (isWriteBusy(err)) {
    toast.info(err.message, { id: `write:${err.key}` });
    return false;
  }
  const text = formatError(err);
  if (failure === undefined) toast.error(text);
  else toast.error(failure, { description: text });
  return true;
}

/** Whether an error leaves a write's outcome open (unanswered, or the same write still out). */
export const isWriteOpen = (err: unknown): boolean => isWriteUnknown(err) || isWriteBusy(err);

/** An undo or redo that did not succeed: unanswered or not sent, else refused with its message. */
export function toastUndoFailure(outcome: { message?: string; open?: Error }, fallback: string): void {
  if (outcome.open) toastWriteError(outcome.open);
  else toast.error(outcome.message || fallback);
}
