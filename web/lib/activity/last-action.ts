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
  type Id,
  type LastActionResult,
  type WriteSettlement,
} from '../server-api';
import { pressEnd, type ChangedSince } from './undo-check';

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
  stale(since: ChangedSince | null): void;
  /** Not sent: the user's list holds nothing to act on. */
  nothing(): void;
  /** Done, but on another change than the head the check read (one that landed after it). */
  elsewhere(acted: readonly ChangedSince[]): void;
}

export async function runLastAction(kind: LastActionKind, userId: Id | null, told: LastActionTold): Promise<void> {
  let end;
  try {
    // The write path's check names the head of the user's list, with its whole batch.
    end = await pressEnd(() => (kind === 'undo' ? undoLastAction(userId) : redoLastAction(userId)));
  } catch (err) {
    if (!isWriteUnknown(err)) {
      if (isWriteBusy(err)) told.open(err);
      else told.failed(err);
      return;
    }
    told.open(err);
    const settled: WriteSettlement = await err.settled;
    // Settled by a read, it is told as the change its own check named.
    if (settled.kind === 'done') told.done((settled.result ?? err.named ?? {}) as LastActionResult, err.key);
    return;
  }
  if (end.kind === 'nothing') told.nothing();
  else if (end.kind === 'stale') told.stale(end.since);
  else if (end.kind === 'elsewhere') told.elsewhere(end.acted);
  else told.done(end.result);
}
