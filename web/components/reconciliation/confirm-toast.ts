// The success toast of a confirmation carries an Undo that takes the whole batch back; the links
// leave the page through the server's pushes.
import { toast } from "sonner";

import { toastUndoFailure } from "@/lib/writes/write-toast";
import { EVENTS } from "@/lib/constants";
import * as ServerApi from "@/lib/server-api";

export async function undoConfirmation(batchId: string): Promise<void> {
  const outcome = await ServerApi.undoBatch(batchId);
  if (outcome.success) {
    toast.success(`Undone (${Number(outcome.undone ?? 0)} lines)`);
    window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
  } else {
    toastUndoFailure(outcome, "Undo failed");
  }
}

export function confirmedToast(text: string, batchId: string | null | undefined) {
  toast.success(text, batchId ? { action: { label: "Undo", onClick: () => void undoConfirmation(batchId) } } : undefined);
}

export const refreshActivity = () => window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
