// The audit trail: record history, the activity feed, and undo and redo.
import { AppLogger } from '../logger';
import type { CommandName, Commands } from './commands';
import { formatError } from './errors';
import { send } from './send';
import { isWriteBusy, isWriteRefused, isWriteUnknown } from './write';
import { isUndoElsewhere, isUndoNotSent, type NamedChange } from './undo-precondition';
import type { ActivityPage, ActivityQuery, AuditLogEntry, LastActionResult, UndoableActions, UndoOutcome } from './types/audit';
import type { Id } from './types/common';

// A text diff is parsed (null when it does not parse); any other diff stays as it is.
function withParsedDiff(row: AuditLogEntry): AuditLogEntry {
  if (row === null || typeof row !== 'object' || typeof row.diff !== 'string') return row;
  let diff: unknown;
  try {
    diff = JSON.parse(row.diff);
  } catch {
    diff = null;
  }
  return { ...row, diff };
}

export async function getAuditLogs(entityType: string, entityId: Id): Promise<AuditLogEntry[]> {
  const rows = await send('get_audit_logs', { entityType, entityId });
  return rows.map(withParsedDiff);
}

export async function getRecentActivities(query?: ActivityQuery): Promise<ActivityPage> {
  const result = await send('get_recent_activities', query ?? {});
  return { ...result, logs: result.logs.map(withParsedDiff) };
}

export async function getUndoableActions(query?: ActivityQuery): Promise<UndoableActions> {
  const result = await send('get_undoable_actions', query ?? {});
  return { ...result, undoable: result.undoable.map(withParsedDiff), redoable: result.redoable.map(withParsedDiff) };
}

// Every undo and redo names what its view showed it acting on (the keys name the head of the
// user's list, read by the write path's check): nothing else is sent.
export const undoLastAction = (userId?: Id | null, named?: readonly NamedChange[]): Promise<LastActionResult> => send('undo_last_action', { userId: userId ?? null }, { named });
export const redoLastAction = (userId?: Id | null, named?: readonly NamedChange[]): Promise<LastActionResult> => send('redo_last_action', { userId: userId ?? null }, { named });

type OutcomeCommand = Extract<CommandName, 'undo_action' | 'redo_action' | 'undo_batch' | 'redo_batch'>;

// The text of a refusal, empty when the server gave none (the caller then words it).
function refusalText(err: unknown): string {
  if (isWriteRefused(err) && err.result !== undefined) {
    const r = err.result as { message?: unknown; error?: unknown };
    return typeof r.message === 'string' ? r.message : typeof r.error === 'string' ? r.error : '';
  }
  return formatError(err);
}

// Undo and redo never fail: a failure comes back as {success: false, message}. One that went
// out unanswered, or was not sent as the same undo or redo is still out, is not a failure: it
// carries that error as `open`, for the caller to say so.
async function outcome<K extends OutcomeCommand>(
  command: K,
  params: Commands[K]['params'],
  before: string,
  failure: string,
  keepResult: boolean,
  named: readonly NamedChange[],
): Promise<UndoOutcome> {
  AppLogger.debug(before);
  try {
    const result = (await send(command, params, { named })) as Record<string, unknown> | null;
    return keepResult ? { success: true, ...(result ?? {}) } : { success: true };
  } catch (err) {
    // Not sent by the check, or done on another change: the caller tells which.
    if (isUndoNotSent(err) || isUndoElsewhere(err)) throw err;
    if (isWriteUnknown(err) || isWriteBusy(err)) return { success: false, message: err.message, open: err };
    const message = refusalText(err);
    AppLogger.error(failure, { error: message });
    return message === '' ? { success: false } : { success: false, message };
  }
}

export const undoAction = (entityType: string, entityId: Id, named: readonly NamedChange[]): Promise<UndoOutcome> =>
  outcome('undo_action', { entityType, entityId }, `[Audit] Undoing last action for ${entityType}:${entityId}`, `[Audit] Undo failed for ${entityType}:${entityId}`, false, named);
export const redoAction = (entityType: string, entityId: Id, named: readonly NamedChange[]): Promise<UndoOutcome> =>
  outcome('redo_action', { entityType, entityId }, `[Audit] Redoing last action for ${entityType}:${entityId}`, `[Audit] Redo failed for ${entityType}:${entityId}`, false, named);
export const undoBatch = (batchId: string, named: readonly NamedChange[]): Promise<UndoOutcome> =>
  outcome('undo_batch', { batchId }, `[Audit] Undoing batch: ${batchId}`, `[Audit] Batch undo failed for ${batchId}`, true, named);
export const redoBatch = (batchId: string, named: readonly NamedChange[]): Promise<UndoOutcome> =>
  outcome('redo_batch', { batchId }, `[Audit] Redoing batch: ${batchId}`, `[Audit] Batch redo failed for ${batchId}`, true, named);
