// Undo or redo of the signed-in user's last action (Ctrl+Z, Ctrl+Y), one at a time, through the
// one check every Undo takes: the head of the user's undoable (redoable) list, with every record
// of its batch, is named first, and the command goes out only while that is still the latest
// change of each of those records. Its outcome is never guessed: an undo whose answer did not
// come holds every further undo and redo until its late answer, or the write path's read of the
// changes it named made once the server can no longer be doing it, tells whether it was done.
import {
  isWriteBusy,
  isWriteUnknown,
  redoLastAction,
  undoLastAction,
  type AuditLogEntry,
  type Id,
  type LastActionResult,
  type WriteSettlement,
} from '../server-api';
import { lastActionTargets, sendIfLatest, type ChangedSince } from './undo-check';

export type LastActionKind = 'undo' | 'redo';

export interface LastActionTold {
  /** Done; `settledKey` is the write's when it was done after its answer was lost (its toast says so in place). */
  done(result: LastActionResult, settledKey?: string): void;
  failed(error: unknown): void;
  /**
   * No answer yet (unknown), or not sent as another undo or redo is still out. An unknown one's
   * own toast says how it ended when it is refused or not done yet, as far as can be told.
   */
  open(error: unknown): void;
  /** Not sent: what it would act on is no longer the latest change of its records. */
  stale(since: ChangedSince): void;
  /** Not sent: the user's list holds nothing to act on. */
  nothing(): void;
}

const asResult = (entry: AuditLogEntry, count: number): LastActionResult => ({
  entityType: entry.entityType,
  action: entry.action,
  batched: Boolean(entry.batchId),
  undone: count,
});

export async function runLastAction(kind: LastActionKind, userId: Id | null, told: LastActionTold): Promise<void> {
  let head: AuditLogEntry | null = null;
  let count = 0;
  let end;
  try {
    end = await sendIfLatest(
      kind,
      async () => {
        const named = await lastActionTargets(kind);
        head = named.head;
        count = named.targets.length;
        return named.targets;
      },
      () => (kind === 'undo' ? undoLastAction(userId) : redoLastAction(userId)),
    );
  } catch (err) {
    if (!isWriteUnknown(err)) {
      if (isWriteBusy(err)) told.open(err);
      else told.failed(err);
      return;
    }
    told.open(err);
    const before = head as AuditLogEntry | null;
    const settled: WriteSettlement = await err.settled;
    if (settled.kind === 'done') told.done((settled.result ?? (before ? asResult(before, count) : {})) as LastActionResult, err.key);
    return;
  }
  if (end.kind === 'nothing') told.nothing();
  else if (end.kind === 'stale') told.stale(end.since);
  else told.done(end.result);
}
