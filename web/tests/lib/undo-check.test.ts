// Every Undo and Redo against the test server with its own refusal of a change under a later one
// turned off and its log in the bookkeeping server's shape: the press names what its view showed,
// and the write path sends it only while that is what the server would act on. Another user's
// change (or Tally post) since keeps it back, with the records and log as they were; a change that
// lands between the check and the send is named at once.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn(), dismiss: vi.fn() } }));

import { toast } from 'sonner';

import { fieldDiff } from '../../../tests/server/records/audit.mjs';
import { kindOf } from '../../../tests/server/records/kinds.mjs';
import { runShownUndo, type ShownUndo } from '../../components/activity/shown-undo';
import { undoConfirmation } from '../../components/reconciliation/confirm-toast';
import { undoReplacement } from '../../components/documents/replace-undo';
import * as api from '../../lib/server-api';
import { lastRedoableChange } from '../../lib/undo-model';
import { runLastAction } from '../../lib/activity/last-action';
import { wsClient } from '../../lib/ws-client';
import { toastUndoFailure } from '../../lib/writes/write-toast';
import { signedInSuite } from './signed-in';

const session = signedInSuite();
const K = kindOf('BANK_PAYMENT');
const YEAR = new Date().getFullYear();
type User = { id: number; name: string; role: string };
type Entry = { id: number; entityId: unknown; action: string; batchId: string | null; isUndone: boolean };
type Rec = Record<string, unknown> & { id: number };

const server = () => session.server as unknown as {
  users: Map<number, User>;
  recordStore: { insert(k: unknown, f: Record<string, unknown>): Rec; patch(k: unknown, id: unknown, c: Record<string, unknown>): { old: Rec; rec: Rec }; get(k: unknown, id: unknown): Rec | undefined };
  recordAudit: { record(u: User, k: unknown, action: string, rec: Rec, o?: Record<string, unknown>): Entry; add(u: User, kind: string, id: unknown, action: string): Entry; newBatchId(): string };
  auditLog: Entry[];
  commands: Map<string, { handler: (ctx: unknown) => unknown; access: unknown }>;
  received(q?: { command: string }): unknown[];
  control(name: string, body?: unknown): Promise<unknown>;
};
const user = (name: string) => [...server().users.values()].find((u) => u.name === name)!;
const admin = () => user('Admin');
const bea = () => user('Bea');

// Records and changes made as the other users' pages make them, straight into the server.
let n = 0;
function make(by: User, batchId: string | null = null, fields: Record<string, unknown> = {}): Rec {
  const rec = server().recordStore.insert(K, { year: YEAR, favoredTo: `Party ${++n}`, amount: 100 + n, description: `line ${n}`, paymentType: 'TT', documents: [], ...fields });
  server().recordAudit.record(by, K, 'CREATE', rec, { diff: fieldDiff(null, rec), snapshot: rec, batchId });
  return rec;
}
function edit(by: User, id: number, changes: Record<string, unknown>, batchId: string | null = null): Entry {
  const { old, rec } = server().recordStore.patch(K, id, changes);
  return server().recordAudit.record(by, K, 'UPDATE', rec, { diff: fieldDiff(old, rec), snapshot: rec, batchId });
}
const stored = (id: number) => server().recordStore.get(K, id) ?? null;
const sent = (command: string) => server().received({ command }).length;
const warned = () => vi.mocked(toast.warning).mock.calls.map((c) => String(c[0]));
const succeeded = () => vi.mocked(toast.success).mock.calls.map((c) => String(c[0]));

const press = (p: Partial<ShownUndo> & Pick<ShownUndo, 'place' | 'which' | 'shown' | 'send'>) =>
  runShownUndo({ reread: () => {}, done: (o) => void toast.success(`done ${JSON.stringify(o)}`), failText: 'Failed', ...p });
const named = (e: Entry, fields?: string[]) => ({ entityType: 'BANK_PAYMENT', entityId: e.entityId as number, changeId: e.id, ...(fields ? { fields } : {}) });

beforeAll(async () => {
  if (![...server().users.values()].some((u) => u.name === 'Bea')) (session.server as unknown as { addUser(u: object): void }).addUser({ name: 'Bea', pin: '4321', role: 'ADMIN' });
});
beforeEach(async () => {
  vi.mocked(toast.warning).mockClear();
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.error).mockClear();
  await server().control('later-change-refusal', { on: false });
  await server().control('audit-shape', { shape: 'name-only' });
});
afterEach(async () => {
  await server().control('later-change-refusal', { on: true });
  await server().control('audit-shape', { shape: 'full' });
});

describe("a batch's Undo All checks every record of the batch, not the feed's page", () => {
  it.each([
    { case: '35 created, the oldest corrected since', size: 35, laterOthers: 0, corrected: true },
    { case: '6 created under 26 later changes, the oldest corrected since', size: 6, laterOthers: 26, corrected: true },
    { case: '35 created, none changed since', size: 35, laterOthers: 0, corrected: false },
  ])('$case', async ({ size, laterOthers, corrected }) => {
    const batchId = server().recordAudit.newBatchId();
    const recs = Array.from({ length: size }, () => make(admin(), batchId));
    for (let i = 0; i < laterOthers; i++) make(admin());
    if (corrected) edit(bea(), recs[0].id, { amount: 4321 });
    // The feed's first page: what the row lists of the batch.
    const page = (await api.getRecentActivities({ limit: 30, offset: 0 })).logs as unknown as Entry[];
    const shown = page.filter((e) => e.batchId === batchId).map((e) => named(e));
    expect(shown.length).toBeLessThan(size);
    await press({ place: 'batch row', which: 'undo', shown, send: (s) => api.undoBatch(batchId, s) });
    if (corrected) {
      expect(sent('undo_batch')).toBe(0);
      expect(recs.every((r) => stored(r.id) !== null)).toBe(true);
      expect(warned().join()).toContain('Since then Bea changed Amount');
    } else {
      expect(recs.every((r) => stored(r.id) === null)).toBe(true);
      expect(succeeded().join()).toContain(`"undone":${size}`);
    }
  });
});

describe('the confirmation toast and the document viewer take the same check', () => {
  it("a confirmation's Undo after another administrator corrected the realized date sends nothing", async () => {
    const rec = make(admin());
    const batchId = server().recordAudit.newBatchId();
    edit(admin(), rec.id, { realizedDate: `${YEAR}-01-05` }, batchId);
    edit(bea(), rec.id, { realizedDate: `${YEAR}-01-06` });
    const before = sent('undo_batch');
    await undoConfirmation(batchId, [{ entityType: 'BANK_PAYMENT', entityId: rec.id }]);
    expect(sent('undo_batch')).toBe(before);
    expect(stored(rec.id)!.realizedDate).toBe(`${YEAR}-01-06`);
    expect(warned().join()).toContain('Since then Bea changed Realized Date');
  });

  it("a replacement's Undo after another administrator changed the amount sends nothing", async () => {
    const rec = make(admin(), null, { documents: [{ path: 'scan-a.png', type: 'OTHERS' }] });
    edit(admin(), rec.id, { documents: [{ path: 'scan-b.png', type: 'OTHERS' }] });
    edit(bea(), rec.id, { amount: 555 });
    const restored = vi.fn();
    const before = sent('undo_action');
    await undoReplacement('BANK_PAYMENT', rec.id, 'scan-a.png', 'scan-b.png', restored);
    expect(sent('undo_action')).toBe(before);
    expect(restored).not.toHaveBeenCalled();
    expect(stored(rec.id)!.amount).toBe(555);
    expect(succeeded()).not.toContain('Document restored');
  });
});

describe('what a redo acts on follows the server: a later change ends the redo of earlier undone ones', () => {
  it("the amount cell's Redo after a description change was made and undone sends nothing", async () => {
    const rec = make(admin());
    const amount = edit(admin(), rec.id, { amount: 700 });
    await press({ place: 'record history', which: 'undo', shown: [named(amount)], send: (s) => api.undoAction('BANK_PAYMENT', rec.id, s) });
    const description = edit(admin(), rec.id, { description: 'changed' });
    await press({ place: 'record history', which: 'undo', shown: [named(description)], send: (s) => api.undoAction('BANK_PAYMENT', rec.id, s) });
    expect(stored(rec.id)!.description).not.toBe('changed');
    const log = (await api.getAuditLogs('BANK_PAYMENT', rec.id)) as unknown as Entry[];
    expect(lastRedoableChange(log as never)?.id).toBe(description.id);
    const before = sent('redo_action');
    await press({ place: 'cell history', which: 'redo', shown: [named(amount, ['amount'])], send: (s) => api.redoAction('BANK_PAYMENT', rec.id, s) });
    expect(sent('redo_action')).toBe(before);
    expect(stored(rec.id)!.description).not.toBe('changed');
    expect(succeeded().filter((t) => t.startsWith('done'))).toHaveLength(2);
  });
});

describe('an undo or redo whose answer was lost', () => {
  // Settled by the write path as not seen yet, it is never offered to be sent again as if it might merely double.
  it.each(['undo_batch', 'redo_action', 'undo_action'] as const)('%s is told as not done yet, never as a send that may double', async (command) => {
    const settled = Promise.resolve({ kind: 'absent' } as const);
    const lost = new api.WriteUnknownError(command, 'undo-redo', new Error('dropped'), 0, settled);
    toastUndoFailure({ open: lost }, 'Failed');
    await settled;
    await new Promise((r) => setTimeout(r, 0));
    const told = vi.mocked(toast.warning).mock.calls.map((c) => `${String(c[0])} ${JSON.stringify(c[1])}`);
    expect(told.join()).toContain(command.startsWith('undo') ? 'Not undone yet' : 'Not redone yet');
    expect(told.join()).not.toContain(api.MAY_DOUBLE);
  });
});

describe("a key's undo whose answer was lost", () => {
  // What the settled message names travels with the write itself, not with the last check made.
  it('is told, once a read settles it, as the change its own check named; a second press meanwhile sends nothing', async () => {
    const rec = make(admin());
    edit(admin(), rec.id, { amount: 640 });
    session.server.script('undo_last_action', { fn: (ctx: { conn: { ws: { terminate(): void } } }) => void ctx.conn.ws.terminate() } as never, { times: 1 });
    let lost: api.WriteUnknownError | null = null;
    const results: unknown[] = [];
    const told = (open: (err: unknown) => void) => ({ done: (r: unknown) => void results.push(r), failed: () => {}, open, stale: () => {}, nothing: () => {}, elsewhere: () => {} });
    const first = runLastAction('undo', admin().id, told((err) => (lost = err as api.WriteUnknownError)));
    await vi.waitFor(() => expect(lost).not.toBeNull(), { timeout: 10_000 });
    expect(api.isWriteUnknown(lost)).toBe(true);
    const reads = sent('get_undoable_actions');
    let second: unknown = null;
    await runLastAction('redo', admin().id, told((err) => (second = err)));
    expect(api.isWriteBusy(second)).toBe(true);
    expect(sent('get_undoable_actions')).toBe(reads);
    // The path's read found it done.
    api.settleWrite(lost!.key, { kind: 'done', result: undefined });
    await first;
    expect(results).toEqual([{ entityType: 'BANK_PAYMENT', action: 'UPDATE', batched: false, undone: 1 }]);
    await vi.waitFor(() => expect(wsClient.status.connected).toBe(true), { timeout: 15_000 });
  });
});

describe('a press acts only on the change it names, whole', () => {
  it('a change landing between the check and the send is named at once', async () => {
    const rec = make(admin());
    const mine = edit(admin(), rec.id, { amount: 640 });
    const undo = server().commands.get('undo_action')!;
    let landed: Entry | null = null;
    server().commands.set('undo_action', { ...undo, handler: (ctx) => ((landed = edit(bea(), rec.id, { amount: 900 })), undo.handler(ctx)) });
    try {
      await press({ place: 'feed row', which: 'undo', shown: [named(mine)], send: (s) => api.undoAction('BANK_PAYMENT', rec.id, s) });
    } finally {
      server().commands.set('undo_action', undo);
    }
    expect(server().auditLog.find((e) => e.id === landed!.id)!.isUndone).toBe(true);
    expect(warned().join()).toContain('The server undid another change than the one shown: Bea changed Amount');
    expect(succeeded().filter((t) => t.startsWith('done'))).toHaveLength(0);
  });

  it.each([
    { case: 'a view that names no change', shownOf: () => [], later: null },
    { case: 'a Tally post since', shownOf: (e: Entry) => [named(e)], later: (id: number) => server().recordAudit.add(bea(), 'BANK_PAYMENT', id, 'TALLY_ENTRY'), says: 'Since then Bea posted it to Tally' },
    { case: "a cell's Undo of a change of two fields", shownOf: (e: Entry) => [named(e, ['amount'])], later: null, both: true },
  ])('sends nothing for $case', async ({ shownOf, later, both, says }) => {
    const rec = make(admin());
    const mine = edit(admin(), rec.id, both ? { amount: 910, description: 'both' } : { amount: 640 });
    later?.(rec.id);
    const before = sent('undo_action');
    await press({ place: 'cell history', which: 'undo', shown: shownOf(mine), send: (s) => api.undoAction('BANK_PAYMENT', rec.id, s) });
    expect(sent('undo_action')).toBe(before);
    expect(stored(rec.id)!.amount).toBe(both ? 910 : 640);
    if (both) expect(stored(rec.id)!.description).toBe('both');
    if (says) expect(warned().join()).toContain(says);
  });
});
