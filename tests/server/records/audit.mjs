// The audit log of every record change, and undo and redo: of a record's last change, of a
// batch, and of a user's last action. Only an administrator undoes another user's change.
import crypto from 'node:crypto';

import { CommandError } from '../errors.mjs';
import { KINDS, kindOf, keyOf } from './kinds.mjs';
import { isAdmin } from './rights.mjs';

// Changes that can be undone; the log's UNDO and REDO lines only tell what happened.
const UNDOABLE = new Set(['CREATE', 'UPDATE', 'DELETE']);
const same = (a, b) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

export function fieldDiff(before, after) {
  const diff = {};
  const keys = new Set([...Object.keys(before ?? {}), ...Object.keys(after ?? {})]);
  for (const f of keys) {
    if (['id', 'createdAt', 'updatedAt', 'createdBy'].includes(f)) continue;
    if (!same(before?.[f], after?.[f])) diff[f] = { old: before?.[f] ?? null, new: after?.[f] ?? null };
  }
  return diff;
}

export function installAudit(server, store, { announce }) {
  const log = []; // oldest first
  // Entries undone now, so that a change need not walk the whole log to end their redo.
  const undone = new Set();
  let seq = 0;
  server.auditLog = log;

  const add = (user, kind, entityId, action, { diff = null, snapshot = null, batchId = null, year = null } = {}) => {
    const entry = {
      id: ++seq,
      entityType: kind,
      entityId,
      action,
      diff,
      batchId,
      createdAt: new Date().toISOString(),
      snapshot: snapshot ? structuredClone(snapshot) : null,
      changedBy: user?.name ?? null,
      userId: user?.id ?? null,
      isUndone: false,
      year,
    };
    log.push(entry);
    return entry;
  };

  // A new change of a record ends what could be redone on it.
  const record = (user, k, action, rec, opts = {}) => {
    if (UNDOABLE.has(action)) {
      for (const e of undone) if (e.entityType === k.kind && e.entityId === rec.id) e.redoable = false;
    }
    return add(user, k.kind, rec.id, action, { year: rec.year ?? null, ...opts });
  };

  const ofRecord = (k, id) => log.filter((e) => e.entityType === k.kind && String(e.entityId) === String(id));
  const lastUndoable = (k, id) => ofRecord(k, id).filter((e) => UNDOABLE.has(e.action) && !e.isUndone).at(-1) ?? null;
  const lastRedoable = (k, id) =>
    ofRecord(k, id)
      .filter((e) => e.isUndone && e.redoable !== false)
      .sort((a, b) => a.undoneSeq - b.undoneSeq)
      .at(-1) ?? null;

  const assertOwn = (user, entry) => {
    if (!isAdmin(user) && entry.userId !== user?.id) throw new CommandError("Only an administrator can undo or redo another user's change", 403);
  };

  // Reverts (undo) or re-applies (redo) one entry, logs it and tells every connection.
  const apply = (ctx, entry, undo) => {
    const k = KINDS[entry.entityType];
    const user = ctx.conn.user;
    const current = store.table(k).get(keyOf(k, entry.entityId)) ?? null;
    let result;
    const removes = (entry.action === 'CREATE' && undo) || (entry.action === 'DELETE' && !undo);
    if (removes) {
      store.remove(k, entry.entityId);
      announce(ctx, k, 'delete', { id: entry.entityId });
      result = { diff: fieldDiff(current, null), snapshot: current };
    } else if (entry.action === 'UPDATE') {
      const changes = Object.fromEntries(Object.entries(entry.diff ?? {}).map(([f, d]) => [f, undo ? d.old : d.new]));
      const { old, rec } = store.patch(k, entry.entityId, changes);
      announce(ctx, k, 'update', { data: rec, id: rec.id });
      result = { diff: fieldDiff(old, rec), snapshot: rec };
    } else {
      const rec = store.restore(k, entry.snapshot);
      announce(ctx, k, 'create', { data: rec, id: rec.id });
      result = { diff: fieldDiff(null, rec), snapshot: rec };
    }
    entry.isUndone = undo;
    if (undo) {
      entry.undoneSeq = ++seq;
      undone.add(entry);
    } else undone.delete(entry);
    add(user, k.kind, entry.entityId, undo ? 'UNDO' : 'REDO', { ...result, batchId: entry.batchId, year: entry.year });
  };

  const undoRecord = (ctx, undo) => {
    const k = kindOf(ctx.params.entityType);
    const entry = undo ? lastUndoable(k, ctx.params.entityId) : lastRedoable(k, ctx.params.entityId);
    if (!entry) return { success: false, message: undo ? 'Nothing to undo' : 'Nothing to redo' };
    assertOwn(ctx.conn.user, entry);
    apply(ctx, entry, undo);
    return { success: true };
  };

  // Every entry of a batch, newest first for an undo, oldest first for a redo.
  const batchEntries = (batchId, undo) => {
    const list = log.filter((e) => e.batchId === batchId && UNDOABLE.has(e.action) && (undo ? !e.isUndone : e.isUndone && e.redoable !== false));
    return undo ? list.reverse() : list;
  };
  const undoBatch = (ctx, batchId, undo) => {
    const list = batchEntries(batchId, undo);
    if (list.length === 0) return { success: false, message: undo ? 'Nothing to undo' : 'Nothing to redo' };
    for (const e of list) assertOwn(ctx.conn.user, e);
    for (const e of list) apply(ctx, e, undo);
    return { success: true, undone: list.length };
  };

  const lastOfUser = (ctx, undo) => {
    // The user is the session's: a request naming someone else is refused, whoever asks.
    const me = ctx.conn.user.id;
    const named = ctx.params.userId;
    if (named !== undefined && named !== null && String(named) !== String(me)) throw new CommandError("You can only undo or redo your own actions", 403);
    const mine = log.filter((e) => String(e.userId) === String(me) && UNDOABLE.has(e.action));
    const entry = undo
      ? mine.filter((e) => !e.isUndone).at(-1)
      : mine.filter((e) => e.isUndone && e.redoable !== false).sort((a, b) => a.undoneSeq - b.undoneSeq).at(-1);
    if (!entry) throw new CommandError(undo ? 'Nothing to undo' : 'Nothing to redo', 404);
    if (entry.batchId) {
      const { undone } = undoBatch(ctx, entry.batchId, undo);
      return { entityType: entry.entityType, action: entry.action, batched: true, undone };
    }
    const k = KINDS[entry.entityType];
    const latest = undo ? lastUndoable(k, entry.entityId) : lastRedoable(k, entry.entityId);
    if (server.laterChangeRefusal && latest !== entry) throw new CommandError(`A later change of this ${k.entity} stands on it; undo that first`, 409);
    apply(ctx, entry, undo);
    return { entityType: entry.entityType, action: entry.action, batched: false, undone: 1 };
  };

  // The author is named and given by id: two users may share a name. With the entries in the
  // bookkeeping server's own shape (`audit-shape` {shape: "name-only"}) they name the author only, and
  // carry none of this server's own fields.
  server.auditShape = 'full';
  // Refusing a user's last action under a later change of its record is this server's own care;
  // with it off, only the page's check keeps such an undo back.
  server.laterChangeRefusal = true;
  const view = (e) => {
    const { undoneSeq, redoable, userId, year, ...rest } = e;
    return structuredClone(server.auditShape === 'name-only' ? rest : { ...rest, userId, year });
  };

  const cmd = (name, fn) => server.registerCommand(name, fn);
  cmd('get_audit_logs', ({ params }) => {
    const k = kindOf(params.entityType);
    return ofRecord(k, params.entityId).reverse().map(view);
  });
  cmd('get_recent_activities', ({ params }) => {
    const kind = params.entityType ? (Object.values(KINDS).find((k) => [k.kind, k.entity].includes(params.entityType))?.kind ?? params.entityType) : null;
    const rows = log.filter((e) => (kind === null || e.entityType === kind) && (params.year === undefined || params.year === null || e.year === Number(params.year))).reverse();
    const offset = Math.max(0, Number(params.offset) || 0);
    const limit = Math.max(0, Number(params.limit) || 30);
    return { logs: rows.slice(offset, offset + limit).map(view), total: rows.length };
  });
  // The signed-in user's changes that undo_last_action (redo_last_action) would take next first.
  cmd('get_undoable_actions', (ctx) => {
    const mine = log.filter((e) => String(e.userId) === String(ctx.conn.user.id) && UNDOABLE.has(e.action));
    const limit = Math.max(0, Number(ctx.params.limit) || 30);
    const undoable = mine.filter((e) => !e.isUndone).reverse();
    const redoable = mine.filter((e) => e.isUndone && e.redoable !== false).sort((a, b) => b.undoneSeq - a.undoneSeq);
    return { undoable: undoable.slice(0, limit).map(view), redoable: redoable.slice(0, limit).map(view) };
  });
  cmd('undo_action', (ctx) => undoRecord(ctx, true));
  cmd('redo_action', (ctx) => undoRecord(ctx, false));
  cmd('undo_batch', (ctx) => undoBatch(ctx, ctx.params.batchId, true));
  cmd('redo_batch', (ctx) => undoBatch(ctx, ctx.params.batchId, false));
  cmd('undo_last_action', (ctx) => lastOfUser(ctx, true));
  cmd('redo_last_action', (ctx) => lastOfUser(ctx, false));

  // The control reads the log as this server keeps it, whatever shape the commands answer.
  server.registerControl('audit-log', ({ entityType, entityId } = {}) =>
    log
      .filter((e) => (entityType === undefined || e.entityType === kindOf(entityType).kind) && (entityId === undefined || String(e.entityId) === String(entityId)))
      .map(({ undoneSeq, redoable, ...rest }) => structuredClone(rest)),
  );
  server.registerControl('later-change-refusal', ({ on } = {}) => {
    server.laterChangeRefusal = on !== false && on !== 'false';
    return { on: server.laterChangeRefusal };
  });
  // Every change undone so far can no longer be redone, as after a later change of its record: a
  // table of rows on one server starts each row with nothing to redo.
  server.registerControl('end-redo', () => {
    for (const e of undone) e.redoable = false;
    return null;
  });
  server.registerControl('audit-shape', ({ shape } = {}) => {
    if (shape !== 'name-only' && shape !== 'full') throw new CommandError('shape must be "name-only" or "full"', 400);
    server.auditShape = shape;
    return { shape };
  });

  return { record, add, newBatchId: () => crypto.randomUUID() };
}
