// The success toast of a confirmation carries an Undo that takes the whole batch back, through the
// one check every Undo takes (every record of the batch read again, sent only while the batch is
// still their latest change); the links leave the page through the server's pushes.
import { toast } from "sonner";

import { runShownUndo } from "@/components/activity/shown-undo";
import { EVENTS } from "@/lib/constants";
import * as ServerApi from "@/lib/server-api";

export const refreshActivity = () => window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));

/** The confirmed links as the toast names them: the records the batch changed. */
type Confirmed = readonly { entityType: string; entityId: string | number }[];

export async function undoConfirmation(batchId: string, confirmed: Confirmed = []): Promise<void> {
  const shown = confirmed.length > 0 ? confirmed.map((c) => ({ entityType: c.entityType, entityId: c.entityId, changeId: null, batchId })) : [{ entityType: "", entityId: "", changeId: null, batchId }];
  await runShownUndo({
    place: "confirm toast",
    which: "undo",
    shown,
    send: (named) => ServerApi.undoBatch(batchId, named),
    reread: refreshActivity,
    done: (outcome) => {
      toast.success(`Undone (${Number(outcome.undone ?? 0)} lines)`);
      refreshActivity();
    },
    failText: "Undo failed",
  });
}

export function confirmedToast(text: string, batchId: string | null | undefined, confirmed: Confirmed = []) {
  toast.success(text, batchId ? { action: { label: "Undo", onClick: () => void undoConfirmation(batchId, confirmed) } } : undefined);
}
