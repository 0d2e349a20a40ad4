// Every writing command of the command map, each against the test server over a real socket,
// under the answer timings that used to store, delete or undo twice: a second press while the
// first is out, a time-out followed by the late answer, a drop while the server is still storing,
// and a refusal inside a successful frame. Each row ends with the server's stored state counted
// against what one run of the command stores (and the requests it received).
import { describe, expect, it, vi } from 'vitest';

import { send } from '../../lib/api/send';
import type { CommandName } from '../../lib/api/commands';
import {
  COMMAND_ACCESS,
  isWriteBusy,
  isWriteRefused,
  isWriteUnknown,
  settleWrite,
  writeKey,
  writeState,
  type WriteUnknownError,
} from '../../lib/api/write';
import { ruleOf } from '../../lib/api/write-rules';
import type { NamedChange } from '../../lib/api/undo-precondition';
import { lastRedoableChange, lastUndoableChange } from '../../lib/undo-model';
import type { AuditLogEntry } from '../../lib/api/types/audit';
import { wsClient } from '../../lib/ws-client';
import { settle, until } from './helpers';
import { signedInSuite } from './signed-in';

const session = signedInSuite();
const FAKE: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout'] };
const FAKE_CLOCK: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout', 'performance'] };
const YEAR = new Date().getFullYear();

type Params = Record<string, unknown>;
type Server = typeof session.server;
// An undo or redo names the change it acts on, as the view that offers it shows it.
const NAMED = new WeakMap<object, NamedChange[]>();
const sendAny = (command: string, params: Params) => send(command as CommandName, params as never, { named: NAMED.get(params) });
async function naming(command: 'undo_action' | 'redo_action' | 'undo_batch' | 'redo_batch', params: Params): Promise<Params> {
  if (command === 'undo_action' || command === 'redo_action') {
    const log = (await sendAny('get_audit_logs', { entityType: params.entityType, entityId: params.entityId })) as AuditLogEntry[];
    const target = (command === 'undo_action' ? lastUndoableChange : lastRedoableChange)(log);
    NAMED.set(params, [{ entityType: String(params.entityType), entityId: params.entityId as number, changeId: target?.id ?? null }]);
  } else {
    const { logs } = (await sendAny('get_recent_activities', { limit: 200 })) as { logs: AuditLogEntry[] };
    NAMED.set(params, logs.filter((e) => e.batchId === params.batchId && e.action !== 'UNDO' && e.action !== 'REDO').map((e) => ({ entityType: String(e.entityType), entityId: e.entityId as number, changeId: e.id })));
  }
  return params;
}
let n = 0;
const next = () => ++n;
// PINs are four digits and unique; the seeded users' lie below.
let pins = 6000;
const pin = () => String(++pins);

// ---- fresh things for a command to act on, made through the server as a page would ----------

const payment = async () =>
  (await sendAny('create_bank_payment', { request: { year: YEAR, slNo: String(9000 + next()), pvNo: String(700000 + n), paymentType: 'TT', amount: 10 + n, favoredTo: 'Gulf Logistics LLC', description: `write path ${n}`, pvDate: `${YEAR}-01-15T00:00:00.000Z` } })) as { id: number };
const receipt = async () =>
  (await sendAny('create_bank_receipt', { request: { year: YEAR, slNo: String(9000 + next()), paymentType: 'TT', amount: 20 + n, favouredTo: 'Acme', party: `party ${n}`, depDate: `${YEAR}-01-15T00:00:00.000Z` } })) as { id: number };
const deposit = async () =>
  (await sendAny('create_bank_daily_deposit', { request: { id: crypto.randomUUID(), year: YEAR, slNo: String(9000 + next()), date: `${YEAR}-01-15T00:00:00.000Z`, amount: 30 + n, description: `deposit ${n}`, type: 'CASH' } })) as { id: string };
const user = async () => (await sendAny('create_user', { request: { name: `Writer ${next()}`, pin: pin(), role: 'USER', isActive: true } })) as { id: number };
const file = async () => (await sendAny('upload_file', { fileName: `w${next()}.pdf`, fileData: [37, 80, 68, 70, 45, n % 250] })) as string;
const attached = async () => {
  const p = await payment();
  const path = await file();
  await sendAny('attach_document_to_record', { entityType: 'BANK_PAYMENT', id: p.id, filePath: path });
  return { id: p.id, path };
};
const statementLine = (debit: boolean) => {
  const amount = 1000 + next();
  return { date: `${YEAR}-01-20T00:00:00.000Z`, valueDate: `${YEAR}-01-20T00:00:00.000Z`, txnType: debit ? 'Debit' : 'Credit', description: `TT TO WRITE PATH ${n}`, chequeNo: null, debit: debit ? amount : null, credit: debit ? null : amount, balance: null };
};
const imported = async (debit = true) =>
  (await sendAny('import_bank_statement', { rows: [statementLine(debit)], sourceFile: `s${next()}.csv`, fileData: [1, 2, 3], meta: { periodFrom: null, periodTo: null, accountNumber: null } })) as {
    added: { id: string; importBatchId: string }[];
  };
const session_ = async (recordId?: number) => (await sendAny('create_mobile_upload_session', { mainType: 'BANK_PAYMENT', ...(recordId ? { recordId } : {}) })) as { id: string };
// A page a phone sent into a fresh session.
const phonePage = async () => {
  const { id } = await session_();
  const form = new FormData();
  form.append('file', new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, next() % 250])]), 'page.png');
  expect((await fetch(`${session.server.url}/api/upload/${id}`, { method: 'POST', body: form })).status).toBe(200);
  const [page] = (await sendAny('get_mobile_upload_files', { sessionId: id })) as { id: unknown }[];
  return { fileId: page.id, sessionId: id };
};
const reminder = () => ({
  name: `Rule ${next()}`, tableId: 'BankDailyDeposit', repeatPattern: 'daily', triggerTime: '10:00', checkWindowMinutes: 60,
  conditionType: 'NO_ENTRY_TODAY', conditionConfig: { dateField: 'date' }, message: `Message ${n}`, isActive: true, targetType: 'PERMISSION', targetIds: [],
});
const reminderId = async () => {
  await sendAny('create_reminder_config', { request: reminder() });
  const list = (await sendAny('get_reminder_configs', {})) as { id: number }[];
  return list.at(-1)!.id;
};
const memory = async () => (await sendAny('record_field_memory', { request: { tableId: 'bank-payments', columnId: 'description', value: `memo ${next()}` } })) as { id: number };
const masterDatum = async () => (await sendAny('create_master_data', { request: { name: `Master ${next()}` } })) as { id: number };
const batchOf = async () => {
  const ids = [(await payment()).id, (await payment()).id];
  return ((await sendAny('delete_bank_payments_batch', { ids })) as { batchId: string }).batchId;
};

// What each writing command is sent with; made afresh for every run, so that each run has its
// own thing to act on. A writing command added to the map without a line here fails its rows.
const FIXTURES: Partial<Record<CommandName, () => Promise<Params>>> = {
  setup_admin: async () => ({ name: 'Second admin', pin: pin() }),
  create_user: async () => ({ request: { name: `New ${next()}`, pin: pin(), role: 'USER', isActive: true } }),
  update_user: async () => ({ id: (await user()).id, request: { name: `Renamed ${next()}` } }),
  delete_user: async () => ({ id: (await user()).id }),
  save_user_permissions: async () => ({ request: { userId: (await user()).id, permissions: [{ tableId: 'bank-payments', allowedColumns: ['amount'], canDelete: false }] } }),
  save_user_shortcuts: async () => ({ request: { shortcuts: [{ actionId: 'docs.open', binding: `Ctrl+Alt+${next() % 10}` }] } }),
  mark_notifications_read: async () => ({ ids: [((await session.server.control('notification', { title: `Note ${next()}` })) as { id: number }).id] }),
  clear_action_items: async () => ({ ids: [((await session.server.control('action-item', { kind: 'INFO', title: `Item ${next()}`, body: 'b' })) as { id: number }).id] }),

  create_bank_payment: async () => ({ request: { year: YEAR, slNo: String(8000 + next()), pvNo: String(800000 + n), paymentType: 'TT', amount: 5, favoredTo: 'X', pvDate: `${YEAR}-02-01T00:00:00.000Z` } }),
  update_bank_payment: async () => ({ id: (await payment()).id, request: { description: `changed ${next()}` } }),
  delete_bank_payment: async () => ({ id: (await payment()).id }),
  delete_bank_payments_batch: async () => ({ ids: [(await payment()).id, (await payment()).id] }),
  create_bank_receipt: async () => ({ request: { year: YEAR, slNo: String(8000 + next()), paymentType: 'TT', amount: 6, favouredTo: 'Y', party: `p ${n}`, depDate: `${YEAR}-02-01T00:00:00.000Z` } }),
  update_bank_receipt: async () => ({ id: (await receipt()).id, request: { remarks: `changed ${next()}` } }),
  delete_bank_receipt: async () => ({ id: (await receipt()).id }),
  delete_bank_receipts_batch: async () => ({ ids: [(await receipt()).id, (await receipt()).id] }),
  create_bank_daily_deposit: async () => ({ request: { id: crypto.randomUUID(), year: YEAR, slNo: String(8000 + next()), date: `${YEAR}-02-01T00:00:00.000Z`, amount: 7, type: 'CASH' } }),
  update_bank_daily_deposit: async () => ({ id: (await deposit()).id, request: { description: `changed ${next()}` } }),
  delete_bank_daily_deposit: async () => ({ id: (await deposit()).id }),
  delete_bank_daily_deposits_batch: async () => ({ ids: [(await deposit()).id, (await deposit()).id] }),

  attach_document_to_record: async () => ({ entityType: 'BANK_PAYMENT', id: (await payment()).id, filePath: await file() }),
  delete_attachment: async () => {
    const a = await attached();
    return { entityType: 'BANK_PAYMENT', id: a.id, filePath: a.path };
  },
  replace_document: async () => {
    const a = await attached();
    return { entityType: 'BANK_PAYMENT', id: a.id, oldFilePath: a.path, newFilePath: await file() };
  },
  save_document_config: async () => ({ mainType: 'BANK_PAYMENT', documentType: `TYPE_${next()}`, request: { namingFormat: '{slNo}', isRequired: false, requiredFor: [] } }),
  upload_file: async () => ({ fileName: `u${next()}.pdf`, fileData: [37, 80, 68, 70, n % 250] }),
  create_mobile_upload_session: async () => ({ mainType: 'BANK_PAYMENT', subType: `S${next()}` }),
  delete_mobile_upload_file: phonePage,
  cancel_mobile_upload_session: async () => ({ sessionId: (await session_()).id }),
  complete_mobile_upload: async () => ({ sessionId: (await session_((await payment()).id)).id }),

  import_bank_statement: async () => ({ rows: [statementLine(true)], sourceFile: `i${next()}.csv`, fileData: [1, 2, 3], meta: { periodFrom: null, periodTo: null, accountNumber: null } }),
  delete_statement_import: async () => ({ importBatchId: (await imported()).added[0].importBatchId, force: true }),
  confirm_reconciliation: async () => ({ matches: [{ statementId: (await imported()).added[0].id, entityType: 'BANK_PAYMENT', entityId: (await payment()).id, matchType: 'MANUAL' }] }),
  confirm_auto_add: async () => ({ adds: [{ statementId: (await imported()).added[0].id, bucket: 'BP_TT', favouredTo: null, ref: null, bankRef: null }], ignoredStatementIds: [], unignoredStatementIds: [] }),

  save_tally_settings: async () => ({ request: { ...((await sendAny('get_tally_settings', {})) as Params), companyName: `Company ${next()}` } }),
  start_tally_ledger_sync: async () => ({}),
  tally_post: async () => ({ request: { entityType: 'BANK_PAYMENT', entityId: (await payment()).id, flagKind: 'BANK_ENTRY' } }),
  tally_revert_reconciliation: async () => ({ request: { entityType: 'BANK_PAYMENT', entityId: (await payment()).id, flagKind: 'BANK_RECO', confirm: true } }),
  confirm_tally_match: async () => {
    const r = (await receipt()) as { id: number; updatedAt?: string };
    const row = { entityId: r.id, voucherType: 'Receipt', voucherNumber: `V${next()}`, voucherDate: `${YEAR}-01-16`, tallyMasterId: `M${n}`, voucherAmount: 20, previewChequeNo: null, previewUpdatedAt: r.updatedAt, proposedFields: { ref: `R${n}` } };
    return { request: { year: YEAR, rows: [row] } };
  },

  undo_last_action: async () => (await payment(), { userId: null }),
  redo_last_action: async () => {
    await payment();
    await sendAny('undo_last_action', { userId: null });
    return { userId: null };
  },
  undo_action: async () => naming('undo_action', { entityType: 'BANK_PAYMENT', entityId: (await payment()).id }),
  redo_action: async () => {
    const { id } = await payment();
    await sendAny('undo_action', await naming('undo_action', { entityType: 'BANK_PAYMENT', entityId: id }));
    return naming('redo_action', { entityType: 'BANK_PAYMENT', entityId: id });
  },
  undo_batch: async () => naming('undo_batch', { batchId: await batchOf() }),
  redo_batch: async () => {
    const batchId = await batchOf();
    await sendAny('undo_batch', await naming('undo_batch', { batchId }));
    return naming('redo_batch', { batchId });
  },

  save_page_config: async () => ({ tableId: 'bank-payments', request: { allowSavingWithoutDocs: next() % 2 === 0, slNoConfig: { restartEveryYear: true } } }),
  save_table_preferences: async () => ({ tableId: `table-${next()}`, request: { settings: { columnOrder: ['amount'], columnSizing: {} } } }),
  record_field_memory: async () => ({ request: { tableId: 'bank-payments', columnId: 'description', value: `learned ${next()}` } }),
  update_field_memory: async () => ({ id: (await memory()).id, request: { value: `relearned ${next()}` } }),
  delete_field_memory: async () => ({ id: (await memory()).id }),
  save_app_setting: async () => ({ key: `write-path-${next()}`, request: { value: 'x' } }),

  save_backup_settings: async () => ({ request: { ...((await sendAny('get_backup_settings', {})) as Params), retentionLocalDays: 10 + (next() % 20) } }),
  // A log with lines in it, so that their going shows the clear.
  clear_backup_logs: async () => {
    await session.server.control('backup', { stepMs: 5 });
    await sendAny('run_backup_now', {});
    await backupIdle();
    return {};
  },
  run_backup_now: async () => ({}),
  test_backup_connection: async () => ({}),
  create_master_data: async () => ({ request: { name: `Master ${next()}` } }),
  update_master_data: async () => ({ id: (await masterDatum()).id, request: { name: `Renamed master ${next()}` } }),
  delete_master_data: async () => ({ id: (await masterDatum()).id }),
  create_reminder_config: async () => ({ request: reminder() }),
  update_reminder_config: async () => ({ id: await reminderId(), request: { message: `Changed ${next()}` } }),
  delete_reminder_config: async () => ({ id: await reminderId() }),
  test_reminder_config: async () => ({ id: await reminderId() }),
};

// ---- the server's stored state, counted ------------------------------------------------------

// Everything the test server keeps, as counts of entries per store (records per kind, log lines,
// users, settings, files, statement lines and links, …); a second run of a write shows as more.
const STORES = ['masterData', 'records', 'auditLog', 'users', 'settings', 'pageConfigs', 'documentConfigs', 'fieldMemories', 'tablePreferences', 'statements', 'tally', 'actionItems', 'pendingNotifications', 'reminders', 'backup', 'shortcuts', 'uploadSessions', 'files'];
const isBox = (v: unknown) => v instanceof Map || v instanceof Set || Array.isArray(v);
function entries(v: unknown, top: boolean): number {
  if (v instanceof Map || v instanceof Set || Array.isArray(v)) {
    let sum = 0;
    for (const x of v instanceof Map ? v.values() : v) sum += isBox(x) ? entries(x, false) : 1;
    return sum;
  }
  if (top && v !== null && typeof v === 'object') return Object.values(v).reduce<number>((s, x) => s + (isBox(x) ? entries(x, false) : 0), 0);
  return 0;
}
// Stores whose entries a write changes in place: each entry changed counts too ("<store>~").
const CHANGED_IN_PLACE = ['masterData', 'users'];
type Counts = Record<string, number>;
type Stored = { counts: Counts; entries: Record<string, Map<unknown, string>> };
const storeOf = (server: Server, s: string) => (server as unknown as Record<string, unknown>)[s];
const counted = (server: Server): Stored => ({
  counts: Object.fromEntries(STORES.map((s) => [s, entries(storeOf(server, s), true)])),
  entries: Object.fromEntries(CHANGED_IN_PLACE.map((s) => [s, new Map([...(storeOf(server, s) as Map<unknown, unknown>)].map(([k, v]) => [k, JSON.stringify(v)]))])),
});
const change = (a: Stored, b: Stored): Counts => ({
  ...Object.fromEntries(STORES.map((s) => [s, b.counts[s] - a.counts[s]]).filter(([, d]) => d !== 0)),
  ...Object.fromEntries(
    CHANGED_IN_PLACE.map((s) => [`${s}~`, [...b.entries[s]].filter(([k, v]) => a.entries[s].has(k) && a.entries[s].get(k) !== v).length]).filter(([, d]) => d !== 0),
  ),
});
const receivedOf = (server: Server, command: string) => server.received({ command }).length;

// The writes no read can tell, kept here apart from the rules: each is settled by its late answer
// or by the page that knows more (a create's own checks; a file or phone session is named only in
// its answer). Every other write's drop must be settled by the path's own read.
const NO_READ: ReadonlySet<string> = new Set([
  'create_bank_payment', 'create_bank_receipt', 'create_bank_daily_deposit', 'upload_file', 'create_mobile_upload_session', 'confirm_auto_add',
]);

// ---- the timings -------------------------------------------------------------------------------

type Handler = (ctx: unknown) => unknown;
const handlerOf = (server: Server, command: string): Handler | undefined =>
  (server as unknown as { commands: Map<string, { handler: Handler }> }).commands.get(command)?.handler;

// The command's reply is held until `release`: it runs then (after `first`), and answers.
function holdReply(server: Server, command: string, first?: (ctx: { conn: { ws: { terminate(): void } } }) => void) {
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  let ran!: () => void;
  const done = new Promise<void>((r) => (ran = r));
  server.script(command, {
    fn: async (ctx: { conn: { ws: { terminate(): void } } }) => {
      first?.(ctx);
      await gate;
      try {
        return await handlerOf(server, command)?.(ctx);
      } finally {
        ran();
      }
    },
  }, { times: 1 });
  return { release, ran: done };
}

interface Run {
  server: Server;
  command: string;
  params: Params;
  /** How one run of the command ended: with an answer, or refused by the server. */
  alone: 'answered' | 'refused';
}

interface Timing {
  timing: string;
  /** How many times the command reaches the server (once, unless the row sends it again). */
  sends?: number;
  /** Drives the write; answers how many runs of it the server should have stored. */
  drive(run: Run): Promise<0 | 1>;
}

const endsAs = async (p: Promise<unknown>, alone: Run['alone']) => {
  const r = settle(p);
  await until(r.done, 15_000);
  if (alone === 'answered') expect(r.error()).toBeUndefined();
  else expect(isWriteRefused(r.error())).toBe(true);
};

const TIMINGS: Timing[] = [
  {
    timing: 'a second press while the first is out sends nothing',
    drive: async ({ server, command, params, alone }) => {
      const held = holdReply(server, command);
      const count = receivedOf(server, command) + 1;
      const first = sendAny(command, params);
      await server.waitForCommand(command, { count });
      const second = settle(sendAny(command, params));
      await until(second.done);
      expect(isWriteBusy(second.error())).toBe(true);
      held.release();
      await endsAs(first, alone);
      return 1;
    },
  },
  {
    timing: 'timed out, then answered late: unknown until the late answer, which settles it',
    drive: async ({ server, command, params, alone }) => {
      const held = holdReply(server, command);
      vi.useFakeTimers(FAKE);
      try {
        const count = receivedOf(server, command) + 1;
        const first = settle(sendAny(command, params));
        await server.waitForCommand(command, { count });
        await vi.advanceTimersByTimeAsync(30_000);
        await until(first.done);
        const unknown = first.error() as WriteUnknownError;
        expect(isWriteUnknown(unknown)).toBe(true);
        expect(unknown.dropped).toBe(false);
        const again = settle(sendAny(command, params));
        await until(again.done);
        expect(isWriteBusy(again.error())).toBe(true);
        // The server's own timers (a backup's steps) run on real time once it answers.
        vi.useRealTimers();
        held.release();
        const ended = await unknown.settled;
        expect(ended.kind).toBe(alone === 'answered' ? 'done' : 'refused');
        expect(writeState(unknown.key)).toBe('idle');
      } finally {
        vi.useRealTimers();
      }
      return 1;
    },
  },
  {
    timing: 'dropped while the server is still storing: unknown, held, then settled by the path from a read of what it changes',
    drive: async ({ server, command, params, alone }) => {
      const held = holdReply(server, command, (ctx) => ctx.conn.ws.terminate());
      const reads = ruleOf(command)?.shows !== undefined;
      expect(reads, `the read that settles ${command}`).toBe(!NO_READ.has(command));
      // The desk's clock is the test's: the client's wait before it connects again, and the
      // path's wait before a read may settle it, pass at once.
      vi.useFakeTimers(FAKE_CLOCK);
      try {
        const first = settle(sendAny(command, params));
        await until(first.done);
        const unknown = first.error() as WriteUnknownError;
        expect(isWriteUnknown(unknown)).toBe(true);
        expect(unknown.dropped).toBe(true);
        for (let i = 0; i < 400 && !wsClient.status.connected && wsClient.status.state !== 'connecting'; i++) await vi.advanceTimersByTimeAsync(250);
        await until(() => wsClient.status.connected, 15_000);
        const again = settle(sendAny(command, params));
        await until(again.done);
        expect(isWriteBusy(again.error())).toBe(true);
        // The server's own timers (a backup's steps) run on real time once it has it.
        if (!reads) vi.useRealTimers();
        // The server stores it now, after the drop (or refuses it, as it refuses it alone).
        held.release();
        await held.ran;
        if (reads) {
          await vi.advanceTimersByTimeAsync(30_500);
          expect(await unknown.settled).toEqual(alone === 'answered' ? { kind: 'done', result: undefined } : { kind: 'absent' });
        } else {
          // No read tells for it: the page that knows more settles it.
          settleWrite(unknown.key, { kind: 'done', result: null });
          expect(await unknown.settled).toEqual({ kind: 'done', result: null });
        }
        expect(writeState(unknown.key)).toBe('idle');
      } finally {
        vi.useRealTimers();
      }
      return 1;
    },
  },
  {
    timing: 'dropped before the server ran it: settled from a read as not shown, and the same write then goes out',
    sends: 2,
    drive: async ({ server, command, params, alone }) => {
      // The connection ends as the command arrives: the server never runs it.
      server.script(command, { fn: (ctx: { conn: { ws: { terminate(): void } } }) => void ctx.conn.ws.terminate() }, { times: 1 });
      const reads = !NO_READ.has(command);
      vi.useFakeTimers(FAKE_CLOCK);
      try {
        const first = settle(sendAny(command, params));
        await until(first.done);
        const unknown = first.error() as WriteUnknownError;
        expect(isWriteUnknown(unknown)).toBe(true);
        for (let i = 0; i < 400 && !wsClient.status.connected && wsClient.status.state !== 'connecting'; i++) await vi.advanceTimersByTimeAsync(250);
        await until(() => wsClient.status.connected, 15_000);
        if (reads) await vi.advanceTimersByTimeAsync(30_500);
        // No read tells for it: the page that knows more settles it.
        else settleWrite(unknown.key, { kind: 'absent' });
        expect(await unknown.settled).toEqual({ kind: 'absent' });
      } finally {
        vi.useRealTimers();
      }
      expect(writeState(writeKey(command, params))).toBe('idle');
      await endsAs(sendAny(command, params), alone);
      return 1;
    },
  },
  {
    timing: 'refused inside a successful frame: a refusal, and nothing stored',
    drive: async ({ server, command, params }) => {
      server.script(command, { result: { success: false, message: 'Refused in a successful frame' } }, { times: 1 });
      const r = settle(sendAny(command, params));
      await until(r.done);
      expect(isWriteRefused(r.error())).toBe(true);
      expect((r.error() as Error).message).toBe('Refused in a successful frame');
      expect(writeState(writeKey(command, params))).toBe('idle');
      return 0;
    },
  },
];

const WRITES = (Object.keys(COMMAND_ACCESS) as CommandName[]).filter((c) => COMMAND_ACCESS[c] === 'write');

// A backup runs on after its answer, writing its log: the next run waits for it to end.
const backupIdle = () => until(() => !(session.server as unknown as { backup: { status: { running: boolean } } }).backup.status.running, 15_000);
const QUIET: Partial<Record<CommandName, () => Promise<void>>> = { run_backup_now: backupIdle, test_backup_connection: backupIdle };
// What it stores is that log, written after the answer: only the requests are counted.
const RECEIVED_ONLY: ReadonlySet<CommandName> = new Set(['run_backup_now', 'test_backup_connection']);

describe.each(WRITES)('%s', (command) => {
  it.each(TIMINGS)('$timing', async ({ drive, sends = 1 }) => {
    const make = FIXTURES[command];
    expect(make, `no fixture for the writing command ${command}`).toBeDefined();
    const server = session.server;
    const quiet = QUIET[command] ?? (async () => {});
    // A first run makes what every later one replaces (a user's shortcuts, a setting).
    await sendAny(command, await make!()).catch(() => {});
    await quiet();
    // One run alone, answered: what the command stores.
    const params1 = await make!();
    const before1 = counted(server);
    const alone = await sendAny(command, params1).then(
      () => 'answered' as const,
      (e) => {
        if (isWriteRefused(e)) return 'refused' as const;
        throw e;
      },
    );
    await quiet();
    const once = change(before1, counted(server));

    const params = await make!();
    const before = counted(server);
    const received = receivedOf(server, command);
    const runs = await drive({ server, command, params, alone });
    await until(() => wsClient.status.connected, 15_000);
    await quiet();
    if (!RECEIVED_ONLY.has(command)) expect(change(before, counted(server))).toEqual(runs === 1 ? once : {});
    expect(receivedOf(server, command) - received).toBe(sends);
  });
});
