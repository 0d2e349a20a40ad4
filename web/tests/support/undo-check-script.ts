// Scripts the reads of the write path's undo and redo check so that it passes: the record's log
// (and for a batch the feed, for the keys the user's list) shows the named change as the one the
// command acts on. For tests of what a command's answer becomes, not of the check.
import type { NamedChange } from "../../lib/api/undo-precondition";

type Scripting = { script(command: string, reply: { result: unknown }, options?: { times?: number }): void };

const AT = (s: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, s)).toISOString();

export function passUndoCheck(server: Scripting, command: string, { entityType = "BANK_PAYMENT", entityId = 1 as string | number, batchId = null as string | null } = {}): NamedChange[] {
  const redo = command.startsWith("redo");
  const change = { id: 9, entityType, entityId, action: "UPDATE", diff: { amount: { old: 1, new: 2 } }, batchId, createdAt: AT(1), changedBy: "Admin", isUndone: redo };
  const undoLine = { id: 10, entityType, entityId, action: "UNDO", diff: { amount: { old: 2, new: 1 } }, batchId, createdAt: AT(2), changedBy: "Admin", isUndone: false };
  const log = redo ? [undoLine, change] : [change];
  if (command.endsWith("_batch")) server.script("get_recent_activities", { result: { logs: [change], total: 1 } }, { times: 1 });
  if (command.endsWith("_last_action")) server.script("get_undoable_actions", { result: { undoable: redo ? [] : [change], redoable: redo ? [change] : [] } }, { times: 1 });
  server.script("get_audit_logs", { result: log }, { times: 1 });
  return [{ entityType, entityId, changeId: 9 }];
}
