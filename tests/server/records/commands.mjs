// The record commands of the three kinds: lists of a year, create, partial update, delete and
// batch delete, serial numbers, the uniqueness check and the delete right. Each write is
// checked against the signed-in user's rights, logged, and pushed to every connection.
import { CommandError } from '../errors.mjs';
import { fieldDiff } from './audit.mjs';
import { KINDS, kindOf, kindOfTable, keyOf } from './kinds.mjs';
import { assertCanDelete, assertColumns, canDelete } from './rights.mjs';

// Set by the server only.
const SERVER_FIELDS = ['id', 'createdAt', 'updatedAt', 'createdBy'];

function checkRequest(k, request, { create }) {
  if (!request || typeof request !== 'object' || Array.isArray(request)) throw new CommandError('request must be an object', 400);
  for (const f of k.tallyOnly ?? []) {
    if (f in request) throw new CommandError(`${f} changes only through Tally posting`, 400);
  }
  if ('amount' in request && request.amount !== null && (typeof request.amount !== 'number' || !Number.isFinite(request.amount))) {
    throw new CommandError('amount must be a number', 400);
  }
  if ('documents' in request && request.documents !== null && !Array.isArray(request.documents)) throw new CommandError('documents must be a list', 400);
  if (create || 'year' in request) {
    if (!Number.isInteger(request.year)) throw new CommandError('year must be a whole number', 400);
  }
}

export function installRecordCommands(server, store, audit, announce) {
  const cmd = (name, fn) => server.registerCommand(name, fn);

  for (const k of Object.values(KINDS)) {
    cmd(`get_${k.plural}`, ({ params }) => structuredClone(store.list(k, params.year)));

    cmd(`create_${k.single}`, (ctx) => {
      const request = ctx.params.request;
      checkRequest(k, request, { create: true });
      assertColumns(ctx.conn.user, k, request, { create: true });
      const fields = { ...request };
      for (const f of SERVER_FIELDS) if (f !== 'id' || k.numericIds) delete fields[f];
      // Who made it, as the server knows the signed-in user.
      fields.createdBy = ctx.conn.user?.name ?? null;
      const rec = store.insert(k, fields);
      audit.record(ctx.conn.user, k, 'CREATE', rec, { diff: fieldDiff(null, rec), snapshot: rec });
      announce(ctx, k, 'create', { data: rec, id: rec.id });
      return structuredClone(rec);
    });

    cmd(`update_${k.single}`, (ctx) => {
      const request = ctx.params.request;
      checkRequest(k, request, { create: false });
      const changes = { ...request };
      for (const f of SERVER_FIELDS) delete changes[f];
      assertColumns(ctx.conn.user, k, changes);
      if (!store.get(k, ctx.params.id)) throw new CommandError('Record not found', 404);
      const { old, rec } = store.patch(k, ctx.params.id, changes);
      const diff = fieldDiff(old, rec);
      if (Object.keys(diff).length > 0) {
        audit.record(ctx.conn.user, k, 'UPDATE', rec, { diff, snapshot: rec });
        announce(ctx, k, 'update', { data: rec, id: rec.id });
      }
      return structuredClone(rec);
    });

    cmd(`delete_${k.single}`, (ctx) => {
      assertCanDelete(ctx.conn.user, k);
      const old = store.remove(k, ctx.params.id);
      audit.record(ctx.conn.user, k, 'DELETE', old, { snapshot: old });
      announce(ctx, k, 'delete', { id: old.id });
      return null;
    });

    // All or nothing: one missing id or a missing right deletes none.
    cmd(`delete_${k.plural}_batch`, (ctx) => {
      assertCanDelete(ctx.conn.user, k);
      const ids = ctx.params.ids;
      if (!Array.isArray(ids) || ids.length === 0) throw new CommandError('ids must be a non-empty list', 400);
      const keys = [...new Set(ids.map((id) => keyOf(k, id)))];
      const missing = keys.filter((key) => !store.table(k).has(key));
      if (missing.length) throw new CommandError(`Records not found: ${missing.join(', ')}`, 404);
      const batchId = audit.newBatchId();
      const gone = keys.map((key) => store.remove(k, key));
      for (const old of gone) audit.record(ctx.conn.user, k, 'DELETE', old, { snapshot: old, batchId });
      announce(ctx, k, 'batch_delete', { ids: gone.map((r) => r.id) });
      return { deleted: gone.length, batchId };
    });
  }

  cmd('get_next_slno', ({ params }) => store.nextSlNo(kindOf(params.entityType), params.year));

  cmd('check_unique_value', ({ params }) => {
    const k = kindOf(params.entityType);
    if (typeof params.field !== 'string' || params.field === '') throw new CommandError('field is required', 400);
    const exclude = params.excludeId === undefined || params.excludeId === null || params.excludeId === '' ? undefined : keyOf(k, params.excludeId);
    return store.isUnique(k, params.field, params.value, params.year, exclude);
  });

  cmd('can_user_delete_record', ({ params, conn }) => canDelete(conn.user, kindOfTable(params.tableId).tableId));
}
