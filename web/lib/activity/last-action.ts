// Undo or redo of the signed-in user's last action, one at a time, with an outcome that is never
// guessed: an undo whose answer did not come holds every further undo and redo until its late
// answer, or a read of the user's undoable actions made once the server can no longer be doing
// it, tells whether it was done. A read that does not show it done proves nothing: it may still be.
import {
  getUndoableActions,
  isWriteBusy,
  isWriteUnknown,
  redoLastAction,
  settleByRead,
  undoLastAction,
  type AuditLogEntry,
  type Id,
  type LastActionResult,
  type WriteSettlement,
} from '../server-api';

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
}

// The entry the next undo (redo) acts on: the head of the user's undoable (redoable) list.
const headOf = (kind: LastActionKind, list: { undoable: AuditLogEntry[]; redoable: AuditLogEntry[] }) =>
  (kind === 'undo' ? list.undoable : list.redoable)[0] ?? null;

const asResult = (entry: AuditLogEntry): LastActionResult => ({
  entityType: entry.entityType,
  action: entry.action,
  batched: Boolean(entry.batchId),
  undone: 1,
});

export async function runLastAction(kind: LastActionKind, userId: Id | null, told: LastActionTold): Promise<void> {
  // What the press is about to act on, so that an unanswered one can be settled by a read.
  const before = await getUndoableActions({}).then(
    (list) => headOf(kind, list),
    () => null,
  );
  try {
    told.done(await (kind === 'undo' ? undoLastAction(userId) : redoLastAction(userId)));
  } catch (err) {
    if (!isWriteUnknown(err)) {
      if (isWriteBusy(err)) told.open(err);
      else told.failed(err);
      return;
    }
    told.open(err);
    // Once the server can no longer be doing it, the list tells: the entry it would act on moved
    // to the other list (done) or is still where it was.
    const settled: WriteSettlement =
      before === null
        ? await err.settled
        : await settleByRead(err, async () => {
            const now = await getUndoableActions({});
            return !(kind === 'undo' ? now.undoable : now.redoable).some((e) => String(e.id) === String(before.id));
          });
    if (settled.kind === 'done') told.done((settled.result ?? (before ? asResult(before) : {})) as LastActionResult, err.key);
  }
}
