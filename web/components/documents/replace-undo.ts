// The Undo of a document replacement, through the one check every Undo takes: it names the
// record's change that replaced this document, and goes out only while that is still the
// record's latest change (another user's change since keeps it back, and the user is told who).
import { toast } from "sonner";

import { runShownUndo } from "@/components/activity/shown-undo";
import { pageHistoryCache } from "@/components/record-table/history/page-history-cache";
import { EVENTS } from "@/lib/constants";
import { getAuditLogs, undoAction, type AuditLogEntry, type Id } from "@/lib/server-api";

// The log's change that took `oldPath` out of the record's documents and put `newPath` in.
export function replacementIn(log: readonly AuditLogEntry[], oldPath: string, newPath: string): AuditLogEntry | undefined {
  return log.find((e) => {
    const docs = (e.diff as Record<string, { old?: unknown; new?: unknown }> | null | undefined)?.documents;
    return e.action === "UPDATE" && docs !== undefined && JSON.stringify(docs.old ?? null).includes(oldPath) && !JSON.stringify(docs.new ?? null).includes(oldPath) && JSON.stringify(docs.new ?? null).includes(newPath);
  });
}

export async function undoReplacement(entityType: string, recordId: Id, oldPath: string, newPath: string, restored: () => void): Promise<void> {
  let change: AuditLogEntry | undefined;
  try {
    change = replacementIn(await getAuditLogs(entityType, recordId), oldPath, newPath);
  } catch {
    change = undefined;
  }
  const reread = () => {
    pageHistoryCache.invalidate(entityType, recordId);
    window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));
  };
  await runShownUndo({
    place: "document viewer",
    which: "undo",
    shown: change ? [{ entityType, entityId: recordId, changeId: change.id ?? null, fields: ["documents"] }] : [],
    send: (shown) => undoAction(entityType, recordId, shown),
    reread,
    done: () => {
      toast.success("Document restored");
      reread();
      restored();
    },
    failText: "Failed to undo",
  });
}
