// Records of the three kinds in memory, with the uniqueness rule and serial numbers. Every
// write here is bare: rights, the audit log and pushes are the callers' (commands.mjs, audit.mjs).
import crypto from 'node:crypto';

import { CommandError } from '../errors.mjs';
import { KINDS, keyOf, kindOf } from './kinds.mjs';

const filled = (v) => v !== undefined && v !== null && String(v).trim() !== '';

export function createStore(server) {
  // server.records: record kind -> Map(key -> record); Tally reads and flags records through it.
  server.records = new Map(Object.keys(KINDS).map((kind) => [kind, new Map()]));
  let nextId = 1;

  // A kind is its entry in KINDS, or any name kindOf knows.
  const table = (k) => server.records.get(typeof k === 'string' ? kindOf(k).kind : k.kind);
  const now = () => new Date().toISOString();

  const store = {
    table,
    get: (k, id) => table(k).get(keyOf(k, id)) ?? null,
    list: (k, year) => [...table(k).values()].filter((r) => year === undefined || year === null || r.year === Number(year)),

    // Throws the database's own text when another record of the kind and year holds a value.
    assertUnique(k, rec, excludeKey) {
      for (const field of k.unique) {
        if (!filled(rec[field])) continue;
        if (!store.isUnique(k, field, rec[field], rec.year, excludeKey)) {
          throw new CommandError(`UNIQUE constraint failed: ${k.plural}.${field}`, 409);
        }
      }
    },

    isUnique(k, field, value, year, excludeKey) {
      if (!filled(value)) return true;
      const want = String(value).trim();
      for (const [key, r] of table(k)) {
        if (key === excludeKey) continue;
        if (year !== undefined && year !== null && r.year !== Number(year)) continue;
        if (filled(r[field]) && String(r[field]).trim() === want) return false;
      }
      return true;
    },

    // Serial numbers run per kind and year, or across the years when the page says not to restart.
    nextSlNo(k, year) {
      const restart = server.pageConfigs?.get(k.tableId)?.slNoConfig?.restartEveryYear !== false;
      let max = 0;
      for (const r of table(k).values()) {
        if (restart && year !== undefined && year !== null && r.year !== Number(year)) continue;
        const n = Number.parseInt(String(r.slNo ?? ''), 10);
        if (Number.isFinite(n) && n > max) max = n;
      }
      return max + 1;
    },

    // A new record; payments and receipts get a server id, deposits keep the one they came with.
    insert(k, fields) {
      const rec = { ...fields };
      if (k.numericIds) rec.id = nextId++;
      else {
        rec.id = filled(fields.id) ? String(fields.id) : crypto.randomUUID();
        if (table(k).has(rec.id)) throw new CommandError(`UNIQUE constraint failed: ${k.plural}.id`, 409);
      }
      if (!filled(rec.slNo)) rec.slNo = store.nextSlNo(k, rec.year);
      if (!Array.isArray(rec.documents)) rec.documents = [];
      rec.createdAt ??= now();
      rec.updatedAt = rec.createdAt;
      store.assertUnique(k, rec);
      table(k).set(rec.id, rec);
      return rec;
    },

    // Puts back a record exactly as it was (an undone delete, a redone create).
    restore(k, rec) {
      const key = keyOf(k, rec.id);
      if (table(k).has(key)) throw new CommandError(`UNIQUE constraint failed: ${k.plural}.id`, 409);
      store.assertUnique(k, rec, key);
      const copy = structuredClone(rec);
      copy.updatedAt = now();
      table(k).set(key, copy);
      return copy;
    },

    // Merges changes; null clears a field (documents become the empty list).
    patch(k, id, changes) {
      const key = keyOf(k, id);
      const old = table(k).get(key);
      if (!old) throw new CommandError('Record not found', 404);
      const rec = { ...old };
      for (const [f, v] of Object.entries(changes)) rec[f] = f === 'documents' && v === null ? [] : v;
      rec.id = old.id;
      rec.createdAt = old.createdAt;
      rec.updatedAt = now();
      store.assertUnique(k, rec, key);
      table(k).set(key, rec);
      return { old, rec };
    },

    remove(k, id) {
      const key = keyOf(k, id);
      const old = table(k).get(key);
      if (!old) throw new CommandError('Record not found', 404);
      table(k).delete(key);
      return old;
    },
  };
  return store;
}
