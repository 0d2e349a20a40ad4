// The precondition of every undo and redo command, checked by the write path before it sends one:
// the server undoes (redoes) a record's latest change, a whole batch, or the user's latest action,
// whichever that is when the command arrives. So the command names the changes it acts on (as
// its view showed them), every record it will change is read from the server (every record of a
// batch, however many the view lists), and it goes out only while each named change is still
// what the server would act on, with nothing standing on it (a later change or Tally post).
// After the answer the records are read again: where the server took another change than the
// one named (one that landed between the read and the send), the caller is told which.
import type { CommandName } from './commands';
import { sendServerCommand } from './transport';
import type { AuditLogEntry, LastActionResult, UndoableActions } from './types/audit';
import type { Id } from './types/common';
import { changeState, fieldsOf, newestLine, sameChange, standsOn } from '../undo-model';

export const UNDO_COMMANDS = ['undo_action', 'redo_action', 'undo_batch', 'redo_batch', 'undo_last_action', 'redo_last_action'] as const;
export type UndoCommand = (typeof UNDO_COMMANDS)[number];
export const isUndoCommand = (command: string): command is UndoCommand => (UNDO_COMMANDS as readonly string[]).includes(command);

/**
 * A change as a view showed it; `fields`, where given, are the fields it showed the change to
 * write. A view that knows a batch's change of a record only by the batch (a confirmation's
 * toast) names it by `batchId`.
 */
export interface NamedChange {
  entityType: string;
  entityId: Id;
  changeId: unknown;
  fields?: readonly string[];
  batchId?: string;
}

/** A change the command acts on, as the server logs it. */
export interface ActedChange {
  entityType: string;
  entityId: Id;
  changeId: unknown;
}

/** A change of a record that the named one no longer agrees with, and who made it (null when the log names none). */
export interface ChangedSince {
  entityType: string;
  entityId: Id;
  entry: AuditLogEntry | null;
}

/** Not sent: the view named no change, the change it named is no longer what the server would act on, or there is nothing to act on. */
export class UndoNotSentError extends Error {
  readonly reason: 'unnamed' | 'stale' | 'nothing';
  readonly since: ChangedSince | null;
  constructor(reason: 'unnamed' | 'stale' | 'nothing', since: ChangedSince | null = null) {
    super(reason === 'unnamed' ? 'Nothing was sent: the view named no change to act on' : reason === 'nothing' ? 'Nothing to act on' : 'Nothing was sent: the change shown is no longer the latest');
    this.name = 'UndoNotSentError';
    this.reason = reason;
    this.since = since;
  }
}

/** Done, but not on what was named: the server took `acted` (changes that landed after the check's read). */
export class UndoElsewhereError extends Error {
  readonly result: unknown;
  readonly acted: ChangedSince[];
  constructor(result: unknown, acted: ChangedSince[]) {
    super('The server acted on another change than the one shown');
    this.name = 'UndoElsewhereError';
    this.result = result;
    this.acted = acted;
  }
}
export const isUndoNotSent = (err: unknown): err is UndoNotSentError => err instanceof UndoNotSentError;
export const isUndoElsewhere = (err: unknown): err is UndoElsewhereError => err instanceof UndoElsewhereError;

type Which = 'undo' | 'redo';
type Rec = Record<string, unknown>;
const read = <T>(command: CommandName, params: Rec): Promise<T> => sendServerCommand<T>(command, params);
const parsed = (e: AuditLogEntry): AuditLogEntry => {
  if (typeof e?.diff !== 'string') return e;
  try {
    return { ...e, diff: JSON.parse(e.diff) };
  } catch {
    return { ...e, diff: null };
  }
};
const logOf = async (entityType: string, entityId: Id) => (await read<AuditLogEntry[]>('get_audit_logs', { entityType, entityId })).map(parsed);
const recordKey = (entityType: string, entityId: unknown) => `${entityType}\u0000${String(entityId)}`;

// The feed is read a page at a time; a batch is stored at once, so a page past its entries ends it.
const PAGE = 200;
/** Every entry of the batch as the server lists it, however far back it lies. */
async function batchEntries(batchId: string): Promise<AuditLogEntry[]> {
  const found: AuditLogEntry[] = [];
  for (let offset = 0; ; offset += PAGE) {
    const { logs, total } = await read<{ logs: AuditLogEntry[]; total?: number }>('get_recent_activities', { limit: PAGE, offset });
    const mine = logs.filter((e) => e.batchId === batchId).map(parsed);
    found.push(...mine);
    const past = found.length > 0 && mine.length === 0;
    if (past || logs.length < PAGE || (typeof total === 'number' && offset + PAGE >= total)) return found;
  }
}

// A batch names many records; their logs are read a few at a time.
const READS_AT_ONCE = 8;
async function logsOf(records: readonly { entityType: string; entityId: Id }[]): Promise<Map<string, AuditLogEntry[]>> {
  const out = new Map<string, AuditLogEntry[]>();
  const queue = [...new Map(records.map((r) => [recordKey(r.entityType, r.entityId), r])).values()];
  const worker = async () => {
    for (let r = queue.shift(); r !== undefined; r = queue.shift()) out.set(recordKey(r.entityType, r.entityId), await logOf(r.entityType, r.entityId));
  };
  await Promise.all(Array.from({ length: Math.min(READS_AT_ONCE, queue.length) }, worker));
  return out;
}

/**
 * Null while `change` is what an undo (redo) of its record acts on now, with nothing standing on
 * it; else the line that stands on it or took its place.
 */
export function staleIn(which: Which, log: readonly AuditLogEntry[], change: { changeId: unknown; fields?: readonly string[] }): AuditLogEntry | null | undefined {
  const state = changeState(log);
  const target = which === 'undo' ? state.standing.at(-1) : state.redoable.at(-1);
  const named = log.find((e) => sameChange(e.id, change.changeId));
  if (!target || !sameChange(target.id, change.changeId)) return (named && standsOn(log, named)) ?? newestLine(log, change.changeId);
  if (change.fields && [...fieldsOf(target)].sort().join() !== [...change.fields].sort().join()) return target;
  return standsOn(log, target) ?? undefined;
}

/** What was checked: the changes the command acts on, and their records' logs as read before it went out. */
export interface Checked {
  which: Which;
  acted: ActedChange[];
  before: Map<string, AuditLogEntry[]>;
  /** For the user's last action: what the check named, in the words of the command's answer (a read that settles it tells no more). */
  told?: LastActionResult;
}

const acted = (e: AuditLogEntry): ActedChange => ({ entityType: String(e.entityType), entityId: e.entityId as Id, changeId: e.id });

// Each of the batch's changes the command would act on is its record's latest (the one undone last).
async function checkBatch(which: Which, batchId: string, named: readonly NamedChange[] | null): Promise<Checked> {
  const all = (await batchEntries(batchId)).filter((e) => e.action !== 'UNDO' && e.action !== 'REDO' && !String(e.action).startsWith('TALLY_'));
  const isNamed = (n: NamedChange, e: AuditLogEntry) =>
    sameChange(e.id, n.changeId) || (!isSome(n.changeId) && n.batchId === batchId);
  if (named && !named.every((n) => all.some((e) => isNamed(n, e)))) throw new UndoNotSentError('stale', null);
  const before = await logsOf(all.map((e) => ({ entityType: String(e.entityType), entityId: e.entityId as Id })));
  const targets: AuditLogEntry[] = [];
  for (const e of all) {
    const log = before.get(recordKey(String(e.entityType), e.entityId)) ?? [];
    const now = log.find((x) => sameChange(x.id, e.id)) ?? e;
    if ((now.isUndone === true) !== (which === 'redo')) continue;
    const state = changeState(log);
    const list = which === 'undo' ? state.standing : state.redoable;
    // The batch's own changes of a record stand together at its end; anything after them stands on them.
    const after = list.slice(list.findIndex((x) => sameChange(x.id, e.id)) + 1).filter((x) => x.batchId !== batchId);
    const on = !list.some((x) => sameChange(x.id, e.id)) ? newestLine(log, e.id) : (after.at(-1) ?? (which === 'undo' ? standsOn(log, now) : null));
    if (on !== null && on !== undefined) throw new UndoNotSentError('stale', { entityType: String(e.entityType), entityId: e.entityId as Id, entry: on });
    targets.push(now);
  }
  if (targets.length === 0) throw new UndoNotSentError('nothing');
  return { which, acted: targets.map(acted), before };
}

async function checkRecord(which: Which, entityType: string, entityId: Id, change: { changeId: unknown; fields?: readonly string[] }): Promise<Checked> {
  const log = await logOf(entityType, entityId);
  const on = staleIn(which, log, change);
  if (on !== undefined) throw new UndoNotSentError('stale', { entityType, entityId, entry: on });
  return { which, acted: [{ entityType, entityId, changeId: change.changeId }], before: new Map([[recordKey(entityType, entityId), log]]) };
}

const isSome = (v: unknown) => v !== null && v !== undefined && v !== '';
const named1 = (named: readonly NamedChange[] | undefined) => (named && named.length > 0 && named.every((n) => isSome(n.changeId) || isSome(n.batchId)) ? named : null);

/**
 * Checks an undo or redo command before it goes out. Throws UndoNotSentError (nothing may be
 * sent); a failed read throws as it is (nothing is sent either).
 */
export async function checkUndo(command: UndoCommand, params: unknown, named?: readonly NamedChange[]): Promise<Checked> {
  const which: Which = command.startsWith('undo') ? 'undo' : 'redo';
  const p = (params ?? {}) as Rec;
  const shown = named1(named);
  if (command === 'undo_batch' || command === 'redo_batch') {
    if (!shown) throw new UndoNotSentError('unnamed');
    return checkBatch(which, String(p.batchId), shown);
  }
  if (command === 'undo_action' || command === 'redo_action') {
    const mine = shown?.find((n) => n.entityType === p.entityType && String(n.entityId) === String(p.entityId) && isSome(n.changeId));
    if (!mine) throw new UndoNotSentError('unnamed');
    return checkRecord(which, String(p.entityType), p.entityId as Id, mine);
  }
  // The keys name the head of the user's list, with its whole batch.
  const lists = await read<UndoableActions>('get_undoable_actions', { limit: 1 });
  const head = (which === 'undo' ? lists.undoable : lists.redoable)[0];
  if (!head) throw new UndoNotSentError('nothing');
  if (shown && !shown.some((n) => sameChange(n.changeId, head.id))) throw new UndoNotSentError('stale', { entityType: String(head.entityType), entityId: head.entityId as Id, entry: parsed(head) });
  const checked = head.batchId ? await checkBatch(which, head.batchId, null) : await checkRecord(which, String(head.entityType), head.entityId as Id, { changeId: head.id });
  return { ...checked, told: { entityType: String(head.entityType), action: String(head.action), batched: Boolean(head.batchId), undone: checked.acted.length } };
}

/**
 * After the answer: the changes the server took or brought back, read again. Null when they are
 * exactly those named; else the changes it acted on instead.
 */
export async function actedElsewhere(checked: Checked): Promise<ChangedSince[] | null> {
  const wanted = checked.which === 'undo';
  const after = await logsOf(checked.acted);
  const missed = checked.acted.filter((a) => {
    const now = after.get(recordKey(a.entityType, a.entityId))?.find((e) => sameChange(e.id, a.changeId));
    // A change the read does not show tells nothing either way.
    return now !== undefined && (now.isUndone === true) !== wanted;
  });
  if (missed.length === 0) return null;
  const out: ChangedSince[] = [];
  for (const a of missed) {
    const key = recordKey(a.entityType, a.entityId);
    const was = checked.before.get(key) ?? [];
    const flipped = (after.get(key) ?? []).filter((e) => {
      const old = was.find((x) => sameChange(x.id, e.id));
      return (e.isUndone === true) === wanted && (old === undefined || (old.isUndone === true) !== wanted) && !e.action?.match(/^(UNDO|REDO)$/);
    });
    // The log is newest first. Where no other change is seen taken either, the read tells nothing.
    if (flipped[0]) out.push({ entityType: a.entityType, entityId: a.entityId, entry: flipped[0] });
  }
  return out.length > 0 ? out : null;
}
