// What an undo or redo of a record acts on, read from the record's log as the server gives it
// (newest first, without the server's own bookkeeping): an undo takes the latest change still
// standing; a redo brings back the change undone last, and a later change of the record ends the
// redo of every change undone before it. The log's UNDO and REDO lines tell which change each took.
import type { AuditLogEntry } from './api/types/audit';

type Diff = Record<string, { old?: unknown; new?: unknown }>;

const diffOf = (e: AuditLogEntry): Diff | null => (e.diff && typeof e.diff === 'object' && !Array.isArray(e.diff) ? (e.diff as Diff) : null);
const idText = (id: unknown) => (id === undefined || id === null ? null : String(id));
export const sameChange = (a: unknown, b: unknown): boolean => idText(a) !== null && idText(a) === idText(b);

/** A Tally post of the record: not a change an undo takes back, but one that stands on the record's changes. */
export const isTallyPost = (e: AuditLogEntry): boolean => typeof e.action === 'string' && e.action.startsWith('TALLY_');
/** A change of the record an undo can take back: not an undo or redo line, not a Tally post. */
export const isChange = (e: AuditLogEntry): boolean => typeof e.action === 'string' && e.action !== 'UNDO' && e.action !== 'REDO' && !isTallyPost(e);

const timeOf = (e: AuditLogEntry) => (typeof e.createdAt === 'string' ? Date.parse(e.createdAt) : NaN);

/** The log oldest first: by time where both are known, else by the log's own order (newest first). */
export function oldestFirst(log: readonly AuditLogEntry[]): AuditLogEntry[] {
  return log
    .map((entry, i) => ({ entry, i }))
    .sort((a, b) => {
      const ta = timeOf(a.entry);
      const tb = timeOf(b.entry);
      return Number.isFinite(ta) && Number.isFinite(tb) && ta !== tb ? ta - tb : b.i - a.i;
    })
    .map(({ entry }) => entry);
}

const json = (v: unknown) => JSON.stringify(v ?? null);
// Whether an UNDO (REDO) line's own diff is what taking back (bringing back) `e` writes.
function fits(line: AuditLogEntry, e: AuditLogEntry, undo: boolean): boolean {
  const d = diffOf(line);
  if (!d || Object.keys(d).length === 0) return false;
  const removes = (e.action === 'CREATE' && undo) || (e.action === 'DELETE' && !undo);
  const restores = (e.action === 'DELETE' && undo) || (e.action === 'CREATE' && !undo);
  if (removes) return Object.values(d).every((c) => c.new === null || c.new === undefined);
  if (restores) return Object.values(d).every((c) => c.old === null || c.old === undefined);
  const own = diffOf(e) ?? {};
  return Object.entries(d).every(([f, c]) => f in own && json(c.new) === json(undo ? own[f].old : own[f].new));
}

// The change an UNDO (REDO) line took, among those it could have: of its batch, whose writes fit
// its diff, the latest (for a redo, the one undone last).
function taken(line: AuditLogEntry, among: readonly AuditLogEntry[], undo: boolean): AuditLogEntry | undefined {
  const batch = line.batchId ?? null;
  const ofBatch = among.filter((e) => (e.batchId ?? null) === batch);
  const pool = ofBatch.length > 0 ? ofBatch : among;
  return pool.findLast((e) => fits(line, e, undo)) ?? pool.at(-1);
}

/**
 * The record's changes as the server holds them now: `standing` (oldest first) and `redoable`
 * (undone since the record's last change, the one undone last at the end).
 */
export function changeState(log: readonly AuditLogEntry[]): { standing: AuditLogEntry[]; redoable: AuditLogEntry[] } {
  const standing: AuditLogEntry[] = [];
  let redoable: AuditLogEntry[] = [];
  const order = new Map<AuditLogEntry, number>();
  for (const line of oldestFirst(log)) {
    if (isChange(line)) {
      redoable = [];
      order.set(line, order.size);
      standing.push(line);
    } else if (line.action === 'UNDO') {
      const e = taken(line, standing, true);
      if (!e) continue;
      standing.splice(standing.indexOf(e), 1);
      redoable.push(e);
    } else if (line.action === 'REDO') {
      const e = taken(line, redoable, false);
      if (!e) continue;
      redoable.splice(redoable.indexOf(e), 1);
      standing.push(e);
      standing.sort((a, b) => order.get(a)! - order.get(b)!);
    }
  }
  // The server's own marks decide where they are given.
  const changes = [...order.keys()];
  const stand = changes.filter((e) => e.isUndone !== true);
  if (!log.some((e) => e.action === 'UNDO')) {
    // A log without its undo lines: undo takes the latest change still standing, so the undone
    // changes after the last one standing are a stack, the oldest of them undone last.
    const last = changes.findLastIndex((e) => e.isUndone !== true);
    return { standing: stand, redoable: changes.slice(last + 1).reverse() };
  }
  return { standing: stand, redoable: redoable.filter((e) => e.isUndone === true) };
}

/** The change an undo of the record would take back: the latest still standing. */
export const lastUndoableChange = (log: readonly AuditLogEntry[]): AuditLogEntry | undefined => changeState(log).standing.at(-1);

/** The change a redo of the record would bring back: the one undone last, unless a later change ended its redo. */
export const lastRedoableChange = (log: readonly AuditLogEntry[]): AuditLogEntry | undefined => changeState(log).redoable.at(-1);

/** The line of the log after `target` that stands on it: a change still standing, or a Tally post. */
export function standsOn(log: readonly AuditLogEntry[], target: AuditLogEntry): AuditLogEntry | null {
  const all = oldestFirst(log);
  const after = all.slice(all.indexOf(target) + 1);
  return after.findLast((e) => (isChange(e) && e.isUndone !== true) || isTallyPost(e)) ?? null;
}

/** The newest line of the log, other than `not`: who changed the record last. */
export const newestLine = (log: readonly AuditLogEntry[], not?: unknown): AuditLogEntry | null =>
  oldestFirst(log).findLast((e) => !sameChange(e.id, not)) ?? null;

/** The fields a change wrote, as its log line names them. */
export const fieldsOf = (e: AuditLogEntry): string[] => Object.keys(diffOf(e) ?? {});
