// The record domain of the test server: records of the three kinds with rights and uniqueness,
// settings and configurations, field memory, table preferences and the audit log with undo.
import { installAudit } from './audit.mjs';
import { keyOf, kindOf } from './kinds.mjs';
import { installRecordCommands } from './commands.mjs';
import { installFieldMemory } from './memory.mjs';
import { installTablePreferences } from './prefs.mjs';
import { seedRecords } from './seed.mjs';
import { installSettings } from './settings.mjs';
import { createStore } from './store.mjs';

export default function installRecords(server) {
  // Every connection hears of every change, its author's included: an undo reaches the page
  // that asked for it this way, and pages tell their own echoes by client_id.
  const push = (ctx, detail) => server.push('DATA_CHANGED', { ...detail, client_id: ctx.params.client_id ?? null });
  const announce = (ctx, k, action, detail) => push(ctx, { type: k.entity, action, ...structuredClone(detail) });

  const store = createStore(server);
  server.recordStore = store;
  const audit = installAudit(server, store, { announce });
  // Other domains that change records (documents) log their changes here, so undo reaches them.
  server.recordAudit = { ...audit, announce };
  installRecordCommands(server, store, audit, announce);
  installSettings(server, audit, push);
  installFieldMemory(server);
  installTablePreferences(server);

  // A kind's records as they stand ({kind, year?}); with `records`, those are put in as given
  // first (a flag Tally set, a record another client made), without rights, log or push; with
  // `replace` too, they are the kind's only records (a table put back as it was).
  server.registerControl('records', ({ kind, year, records, replace }) => {
    const k = kindOf(kind);
    if (replace) store.table(k).clear();
    for (const r of Array.isArray(records) ? records : []) store.table(k).set(keyOf(k, r.id), structuredClone(r));
    return structuredClone(store.list(k, year === undefined ? undefined : Number(year)));
  });

  const base = server.seed;
  server.seed = () => {
    base();
    seedRecords(server, store, audit);
  };
}
