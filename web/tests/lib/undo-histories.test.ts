// Generated histories: three users (two administrators and a cashier) create, edit, enter
// batches, confirm, replace documents, post to Tally and undo and redo on their own pages, while
// the page under test presses Undo and Redo from every place that offers them (the list of places
// is the code's own, so a place added there joins). The test server's own refusal of a change
// under a later one is off and its log is in the bookkeeping server's shape: only the page's check
// keeps a press back. After each press: no record changed beyond the changes the pressing view
// named, and what the page said agrees with the server's log. CI runs fixed seeds a few times;
// bench/undo-histories/run.mjs runs the generator longer (VELK_UNDO_RUNS, VELK_UNDO_SEED).
import fc from 'fast-check';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn(), dismiss: vi.fn() } }));

import { toast } from 'sonner';

import { fieldDiff } from '../../../tests/server/records/audit.mjs';
import { kindOf } from '../../../tests/server/records/kinds.mjs';
import { clientPool } from '../../../tests/server/ws-client.mjs';
import { runShownUndo } from '../../components/activity/shown-undo';
import { undoConfirmation } from '../../components/reconciliation/confirm-toast';
import { undoReplacement } from '../../components/documents/replace-undo';
import { groupEntries, readEntries } from '../../lib/activity/entries';
import { canUndoEntry } from '../../lib/activity/labels';
import { pressEnd, UNDO_PLACES, type ShownTarget, type UndoKind, type UndoPlace } from '../../lib/activity/undo-check';
import * as api from '../../lib/server-api';
import { lastRedoableChange, lastUndoableChange } from '../../lib/undo-model';
import { signedInSuite } from './signed-in';

const session = signedInSuite();
const others = clientPool(() => session.server.wsUrl);
afterAll(() => others.closeAll());

const K = kindOf('BANK_PAYMENT');
const YEAR = new Date().getFullYear();
const KIND = 'BANK_PAYMENT';
type User = { id: number; name: string; role: string };
type Entry = { id: number; entityType: string; entityId: unknown; action: string; batchId: string | null; isUndone: boolean; diff: Record<string, unknown> | null; userId: unknown; undoneSeq?: number; redoable?: boolean };
type Rec = Record<string, unknown> & { id: number };
type Conn = Awaited<ReturnType<typeof others.connect>>;
const server = () => session.server as unknown as {
  users: Map<number, User>;
  recordStore: { insert(k: unknown, f: Record<string, unknown>): Rec; patch(k: unknown, id: unknown, c: Record<string, unknown>): { old: Rec; rec: Rec }; get(k: unknown, id: unknown): Rec | null };
  recordAudit: { record(u: User, k: unknown, action: string, rec: Rec, o?: Record<string, unknown>): Entry; add(u: User, kind: string, id: unknown, action: string): Entry; newBatchId(): string };
  auditLog: Entry[];
  control(name: string, body?: unknown): Promise<unknown>;
  addUser(u: object): void;
};
const userNamed = (name: string) => [...server().users.values()].find((u) => u.name === name)!;

// ---- what the other users' pages do ------------------------------------------------------------

type Who = 'Admin' | 'Bea' | 'Cashier';
type Op =
  | { kind: 'create'; who: 'Admin' | 'Bea' }
  | { kind: 'edit'; who: Who; rec: number; fields: string[] }
  | { kind: 'batch'; who: 'Admin' | 'Bea'; size: number }
  | { kind: 'confirm'; rec: number }
  | { kind: 'replace'; rec: number }
  | { kind: 'tally'; rec: number }
  | { kind: 'raw'; who: Who; which: UndoKind; rec: number }
  | { kind: 'look'; place: UndoPlace; which: UndoKind; pick: number }
  | { kind: 'press'; pick: number };

const PLACES = Object.keys(UNDO_PLACES) as UndoPlace[];
const who = fc.constantFrom<Who>('Admin', 'Bea', 'Cashier');
const admins = fc.constantFrom<'Admin' | 'Bea'>('Admin', 'Bea');
const OP: fc.Arbitrary<Op> = fc.oneof(
  { arbitrary: fc.record({ kind: fc.constant('create' as const), who: admins }), weight: 2 },
  { arbitrary: fc.record({ kind: fc.constant('edit' as const), who, rec: fc.nat(), fields: fc.subarray(['amount', 'description'], { minLength: 1 }) }), weight: 3 },
  { arbitrary: fc.record({ kind: fc.constant('batch' as const), who: admins, size: fc.integer({ min: 2, max: 4 }) }), weight: 1 },
  { arbitrary: fc.record({ kind: fc.constant('confirm' as const), rec: fc.nat() }), weight: 1 },
  { arbitrary: fc.record({ kind: fc.constant('replace' as const), rec: fc.nat() }), weight: 1 },
  { arbitrary: fc.record({ kind: fc.constant('tally' as const), rec: fc.nat() }), weight: 1 },
  { arbitrary: fc.record({ kind: fc.constant('raw' as const), who, which: fc.constantFrom<UndoKind>('undo', 'redo'), rec: fc.nat() }), weight: 2 },
  // A view is read (it shows the changes as they stand then) and pressed later, others' changes between.
  { arbitrary: fc.record({ kind: fc.constant('look' as const), place: fc.constantFrom(...PLACES), which: fc.constantFrom<UndoKind>('undo', 'redo'), pick: fc.nat() }), weight: 4 },
  { arbitrary: fc.record({ kind: fc.constant('press' as const), pick: fc.nat() }), weight: 4 },
);

interface Run {
  recs: number[];
  confirms: { batchId: string; recs: number[] }[];
  replacements: { rec: number; from: string; to: string }[];
  /** Views read and not pressed yet. */
  views: { place: UndoPlace; which: UndoKind; pressed: Pressed }[];
}
let n = 0;
const conns = {} as Record<Who, Conn>;

async function apply(run: Run, op: Op): Promise<void> {
  const pick = <T,>(list: readonly T[], i: number): T | undefined => (list.length === 0 ? undefined : list[i % list.length]);
  const rec = 'rec' in op ? pick(run.recs, op.rec) : undefined;
  const stored = (id: number | undefined) => (id === undefined ? null : server().recordStore.get(K, id));
  switch (op.kind) {
    case 'create': {
      const r = await conns[op.who].call('create_bank_payment', { request: { year: YEAR, slNo: String(50000 + ++n), pvNo: `GEN-${n}`, paymentType: 'TT', amount: 10 + n, favoredTo: `Party ${n}`, description: `made ${n}`, pvDate: `${YEAR}-02-01T00:00:00.000Z` } });
      if (r.status === 'success') run.recs.push((r.result as Rec).id);
      return;
    }
    case 'edit': {
      if (!stored(rec)) return;
      const request = Object.fromEntries(op.fields.map((f) => [f, f === 'amount' ? 100 + ++n : `edit ${++n}`]));
      await conns[op.who].call('update_bank_payment', { id: rec, request });
      return;
    }
    case 'batch': {
      const batchId = server().recordAudit.newBatchId();
      for (let i = 0; i < op.size; i++) {
        const r = server().recordStore.insert(K, { year: YEAR, favoredTo: `Batch ${++n}`, amount: n, description: `batch ${n}`, paymentType: 'TT', documents: [] });
        server().recordAudit.record(userNamed(op.who), K, 'CREATE', r, { diff: fieldDiff(null, r), snapshot: r, batchId });
        run.recs.push(r.id);
      }
      return;
    }
    case 'confirm': {
      // The page's own confirmation: a batch of updates that its toast's Undo takes back.
      const recs = [rec, pick(run.recs, op.rec + 1)].filter((id, i, all): id is number => id !== undefined && stored(id) != null && all.indexOf(id) === i);
      if (recs.length === 0) return;
      const batchId = server().recordAudit.newBatchId();
      for (const id of recs) {
        const { old, rec: after } = server().recordStore.patch(K, id, { realizedDate: `${YEAR}-03-${String((++n % 27) + 1).padStart(2, '0')}` });
        server().recordAudit.record(userNamed('Admin'), K, 'UPDATE', after, { diff: fieldDiff(old, after), snapshot: after, batchId });
      }
      run.confirms.push({ batchId, recs });
      return;
    }
    case 'replace': {
      const r = stored(rec);
      if (!r) return;
      const from = (r.documents as { path: string }[] | undefined)?.[0]?.path;
      const to = `scan-${++n}.png`;
      const { old, rec: after } = server().recordStore.patch(K, rec, { documents: [{ path: to, type: 'OTHERS' }] });
      server().recordAudit.record(userNamed('Admin'), K, 'UPDATE', after, { diff: fieldDiff(old, after), snapshot: after });
      if (from) run.replacements.push({ rec: rec!, from, to });
      return;
    }
    case 'tally':
      if (stored(rec)) server().recordAudit.add(userNamed('Bea'), KIND, rec, 'TALLY_ENTRY');
      return;
    case 'raw':
      if (rec !== undefined) await conns[op.who].call(`${op.which}_action`, { entityType: KIND, entityId: rec });
      return;
    case 'look': {
      const pressed = await DRIVERS[op.place](op.which, op.pick, run);
      if (pressed) run.views.push({ place: op.place, which: op.which, pressed });
      return;
    }
    case 'press': {
      const view = run.views.splice(op.pick % Math.max(1, run.views.length), 1)[0];
      if (view) await press(view);
      return;
    }
  }
}

// ---- the page under test: each place names what its view shows --------------------------------

/** What a press names, and how it is sent; null when the place offers nothing there. */
interface Pressed {
  /** The server's changes the press may touch, as the view named them (a batch: all of it). */
  allowed: () => Entry[];
  /** Whether, as the server stands when pressed, the named change is exactly what it would act on, with no Tally post on it: the press must then be done. */
  due: () => boolean;
  go: () => Promise<void>;
}

// The server's own view of a record: what its undo (redo) would act on, and its Tally posts.
const UNDOABLE = ['CREATE', 'UPDATE', 'DELETE'];
const ofRecord = (id: unknown) => server().auditLog.filter((e) => e.entityType === KIND && String(e.entityId) === String(id));
const serverRedoable = (id: unknown) => ofRecord(id).filter((e) => UNDOABLE.includes(e.action) && e.isUndone && e.redoable !== false).sort((a, b) => a.undoneSeq! - b.undoneSeq!);
const serverTarget = (which: UndoKind, id: unknown) =>
  which === 'undo' ? ofRecord(id).filter((e) => UNDOABLE.includes(e.action) && !e.isUndone).at(-1) : serverRedoable(id).at(-1);
const postedAfter = (e: Entry) => ofRecord(e.entityId).some((x) => x.action.startsWith('TALLY_') && x.id > e.id);
const isDue = (which: UndoKind, e: Entry | undefined) => e !== undefined && serverTarget(which, e.entityId)?.id === e.id && !postedAfter(e);
// A batch is due when each of its changes the command takes is its record's latest (undone last), with no Tally post on it.
function batchDue(which: UndoKind, batchId: string): boolean {
  const taken = ofBatch(batchId).filter((e) => (which === 'undo' ? !e.isUndone : e.isUndone));
  return taken.length > 0 && taken.every((e) => {
    if (postedAfter(e)) return false;
    if (which === 'undo') return !ofRecord(e.entityId).some((x) => UNDOABLE.includes(x.action) && !x.isUndone && x.id > e.id && x.batchId !== batchId);
    const list = serverRedoable(e.entityId);
    const at = list.indexOf(e);
    return at >= 0 && list.slice(at + 1).every((x) => x.batchId === batchId);
  });
}
const logNow = () => server().auditLog.filter((e) => e.entityType === KIND);
const byId = (id: unknown) => logNow().find((e) => String(e.id) === String(id));
const ofBatch = (batchId: string) => logNow().filter((e) => e.batchId === batchId && ['CREATE', 'UPDATE', 'DELETE'].includes(e.action));
const named = (e: { entityType?: unknown; entityId?: unknown; id?: unknown }, fields?: string[]): ShownTarget => ({ entityType: String(e.entityType), entityId: e.entityId as number, changeId: e.id, ...(fields ? { fields } : {}) });
const viaPress = (place: UndoPlace, which: UndoKind, shown: ShownTarget[], send: (s: readonly ShownTarget[]) => Promise<api.UndoOutcome>) => () =>
  runShownUndo({ place, which, shown, send, reread: () => {}, done: () => void toast.success('done'), failText: 'Failed' });

const DRIVERS: Record<UndoPlace, (which: UndoKind, pick: number, run: Run) => Promise<Pressed | null>> = {
  'feed row': async (_which, pick) => {
    const listed = readEntries((await api.getRecentActivities({ limit: 30, offset: 0 })).logs).filter((e) => e.entityType === KIND && canUndoEntry(e.action, e.isUndone));
    const e = listed[pick % Math.max(1, listed.length)];
    if (!e) return null;
    return { allowed: () => [byId(e.id)!], due: () => isDue('undo', byId(e.id)), go: viaPress('feed row', 'undo', [named(e)], (s) => api.undoAction(KIND, e.entityId, s)) };
  },
  'batch row': async (_which, pick) => {
    const groups = groupEntries(readEntries((await api.getRecentActivities({ limit: 30, offset: 0 })).logs)).flatMap((i) => (i.type === 'group' && i.group.entityType === KIND ? [i.group] : []));
    const g = groups[pick % Math.max(1, groups.length)];
    if (!g) return null;
    const allUndone = g.logs.every((e) => e.isUndone);
    const shown = g.logs.filter((e) => e.isUndone === allUndone).map((e) => named(e));
    return { allowed: () => ofBatch(g.batchId), due: () => batchDue(allUndone ? 'redo' : 'undo', g.batchId), go: viaPress('batch row', allUndone ? 'redo' : 'undo', shown, (s) => (allUndone ? api.redoBatch(g.batchId, s) : api.undoBatch(g.batchId, s))) };
  },
  'record history': async (which, pick, run) => recordPress('record history', which, run.recs[pick % Math.max(1, run.recs.length)], false),
  'cell history': async (which, pick, run) => recordPress('cell history', which, run.recs[pick % Math.max(1, run.recs.length)], true),
  'Ctrl+Z': async () => lastAction('undo'),
  'Ctrl+Y': async () => lastAction('redo'),
  'confirm toast': async (_which, pick, run) => {
    const c = run.confirms[pick % Math.max(1, run.confirms.length)];
    if (!c) return null;
    return { allowed: () => ofBatch(c.batchId), due: () => batchDue('undo', c.batchId), go: () => undoConfirmation(c.batchId, c.recs.map((id) => ({ entityType: KIND, entityId: id }))) };
  },
  'document viewer': async (_which, pick, run) => {
    const r = run.replacements[pick % Math.max(1, run.replacements.length)];
    if (!r) return null;
    const change = logNow().filter((e) => String(e.entityId) === String(r.rec) && JSON.stringify(e.diff ?? null).includes(r.to)).at(0);
    return { allowed: () => (change ? [change] : []), due: () => isDue('undo', change), go: () => undoReplacement(KIND, r.rec, r.from, r.to, () => {}) };
  },
};

async function recordPress(place: 'record history' | 'cell history', which: UndoKind, id: number | undefined, cell: boolean): Promise<Pressed | null> {
  if (id === undefined) return null;
  const log = await api.getAuditLogs(KIND, id);
  const target = which === 'undo' ? lastUndoableChange(log) : lastRedoableChange(log);
  if (!target) return null;
  const fields = Object.keys((target.diff as object | null) ?? {});
  // A cell offers only a change of its own field alone.
  if (cell && fields.length !== 1) return null;
  const send = (s: readonly ShownTarget[]) => (which === 'undo' ? api.undoAction : api.redoAction)(KIND, id, s);
  return { allowed: () => [byId(target.id)!], due: () => isDue(which, byId(target.id)), go: viaPress(place, which, [named(target, cell ? fields : undefined)], send) };
}

// The keys act on the head of the user's own list, as the server keeps it, with its whole batch.
async function lastAction(which: UndoKind): Promise<Pressed> {
  // A key names the head when it is pressed.
  const headNow = () => {
    const me = userNamed('Admin');
    const mine = server().auditLog.filter((e) => String(e.userId) === String(me.id) && ['CREATE', 'UPDATE', 'DELETE'].includes(e.action));
    return which === 'undo' ? mine.filter((e) => !e.isUndone).at(-1) : mine.filter((e) => e.isUndone && e.redoable !== false).sort((a, b) => a.undoneSeq! - b.undoneSeq!).at(-1);
  };
  const allowed = () => {
    const head = headNow();
    return head ? (head.batchId ? ofBatch(head.batchId) : [head]) : [];
  };
  const due = () => {
    const head = headNow();
    return head !== undefined && (head.batchId ? batchDue(which, head.batchId) : isDue(which, head));
  };
  const go = async () => {
    const end = await pressEnd(() => (which === 'undo' ? api.undoLastAction(null) : api.redoLastAction(null))).catch((err) => ({ kind: 'failed' as const, err }));
    if (end.kind === 'sent') toast.success('done');
    else if (end.kind === 'stale' || end.kind === 'elsewhere') toast.warning(end.kind);
    else toast.error(end.kind);
  };
  return { allowed, due, go };
}

// ---- the checks after each press ---------------------------------------------------------------

const ids = () => [...new Set(logNow().map((e) => String(e.entityId)))];
const state = () => new Map(ids().map((id) => [id, server().recordStore.get(K, Number(id)) ?? null]));
const calls = (fn: unknown) => (fn as { mock: { calls: unknown[][] } }).mock.calls.map((c) => String(c[0]));

async function press(op: { place: UndoPlace; which: UndoKind; pressed: Pressed }): Promise<void> {
  const { pressed } = op;
  const allowed = pressed.allowed();
  const due = pressed.due();
  const before = state();
  const linesBefore = server().auditLog.length;
  for (const t of [toast.success, toast.warning, toast.error]) vi.mocked(t).mockClear();
  await pressed.go();
  const after = state();
  const said = { done: calls(toast.success), warned: calls(toast.warning), failed: calls(toast.error) };
  const where = `${op.place} ${op.which}: ${JSON.stringify(said)}`;
  // No record changed beyond what the press named: a named update's fields, a named create or delete's record.
  for (const [id, was] of before) {
    const now = after.get(id) ?? null;
    if (JSON.stringify(was) === JSON.stringify(now)) continue;
    const mine = allowed.filter((e) => String(e.entityId) === id);
    if (was === null || now === null) {
      expect(mine.some((e) => e.action !== 'UPDATE'), `${where}: record ${id} came or went unnamed`).toBe(true);
      continue;
    }
    const fields = new Set(mine.flatMap((e) => (e.action === 'UPDATE' ? Object.keys(e.diff ?? {}) : Object.keys({ ...was, ...now }))));
    const changed = Object.keys({ ...was, ...now }).filter((f) => f !== 'updatedAt' && JSON.stringify(was[f]) !== JSON.stringify(now[f]));
    expect(changed.filter((f) => !fields.has(f)), `${where}: record ${id} changed unnamed fields`).toEqual([]);
  }
  // What the page said agrees with the log: done only where the server logged it, and a refusal
  // or a press not sent changed nothing. Nothing lands between the check and the send here.
  const logged = server().auditLog.slice(linesBefore).filter((e) => e.action === 'UNDO' || e.action === 'REDO').length;
  expect(said.warned.filter((t) => t.includes('another change than the one shown') || t === 'elsewhere'), where).toEqual([]);
  if (said.done.length > 0) expect(logged, where).toBeGreaterThan(0);
  else expect(logged, where).toBe(0);
  // And the check keeps back nothing it should let go: a press of what the server would act on is done.
  if (due) expect(said.done, `${where}: kept back though due`).not.toEqual([]);
}

// ---- the runs ------------------------------------------------------------------------------------

const RUNS = Number(process.env.VELK_UNDO_RUNS ?? 5);
const SEEDS = process.env.VELK_UNDO_SEED ? [Number(process.env.VELK_UNDO_SEED)] : [79, 1039, 52711];

beforeAll(async () => {
  if (![...server().users.values()].some((u) => u.name === 'Bea')) server().addUser({ name: 'Bea', pin: '4321', role: 'ADMIN' });
  await server().control('later-change-refusal', { on: false });
  await server().control('audit-shape', { shape: 'name-only' });
  conns.Admin = await others.connect('1234');
  conns.Bea = await others.connect('4321');
  conns.Cashier = await others.connect('3579');
});

describe('generated histories of three users, pressed from every place', () => {
  it.each(SEEDS)('seed %i', { timeout: 120_000 }, async (seed) => {
    await fc.assert(
      fc.asyncProperty(fc.array(OP, { minLength: 4, maxLength: 14 }), async (ops) => {
        const run: Run = { recs: [], confirms: [], replacements: [], views: [] };
        await apply(run, { kind: 'create', who: 'Admin' });
        await apply(run, { kind: 'create', who: 'Bea' });
        for (const op of ops) await apply(run, op);
        // Every place pressed once more at the end, so that each run reaches all of them.
        for (const place of PLACES) {
          for (const which of UNDO_PLACES[place].offers) {
            await apply(run, { kind: 'look', place, which, pick: 0 });
            await apply(run, { kind: 'press', pick: run.views.length - 1 });
          }
        }
      }),
      { seed, numRuns: RUNS, endOnFailure: true },
    );
  });
});

// What the page reads a record's undo and redo to act on, from the log in the server's own shape,
// is what the server's rule acts on: the latest change standing, and the change undone last unless
// a later change of the record ended its redo (its own marks, which the log does not carry).
type Step =
  | { kind: 'edit'; who: Who }
  | { kind: 'batch'; who: 'Admin' | 'Bea' }
  | { kind: 'command'; who: Who; command: 'undo_action' | 'redo_action' | 'undo_last_action' | 'redo_last_action' | 'undo_batch' | 'redo_batch' };
const STEP: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('edit' as const), who }),
  fc.record({ kind: fc.constant('batch' as const), who: admins }),
  fc.record({ kind: fc.constant('command' as const), who, command: fc.constantFrom('undo_action', 'redo_action', 'undo_last_action', 'redo_last_action', 'undo_batch', 'redo_batch') as fc.Arbitrary<'undo_action'> }),
);

describe("the page's model of what an undo or redo of a record acts on", () => {
  it.each(SEEDS)('follows the server through generated histories, seed %i', { timeout: 120_000 }, async (seed) => {
    await fc.assert(
      fc.asyncProperty(fc.array(STEP, { minLength: 3, maxLength: 16 }), async (steps) => {
        const made = await conns.Admin.call('create_bank_payment', { request: { year: YEAR, slNo: String(60000 + ++n), pvNo: `MODEL-${n}`, paymentType: 'TT', amount: n, favoredTo: `Model ${n}`, description: `model ${n}`, pvDate: `${YEAR}-02-01T00:00:00.000Z` } });
        expect(made.status, JSON.stringify(made)).toBe('success');
        const id = (made.result as Rec).id;
        const batches: string[] = [];
        for (const step of steps) {
          if (server().recordStore.get(K, id) === null && step.kind !== 'command') continue;
          if (step.kind === 'edit') await conns[step.who].call('update_bank_payment', { id, request: { amount: 1000 + ++n } });
          else if (step.kind === 'batch') {
            const batchId = server().recordAudit.newBatchId();
            const { old, rec } = server().recordStore.patch(K, id, { description: `batch ${++n}` });
            server().recordAudit.record(userNamed(step.who), K, 'UPDATE', rec, { diff: fieldDiff(old, rec), snapshot: rec, batchId });
            batches.push(batchId);
          } else if (step.command.endsWith('_batch')) {
            if (batches.length > 0) await conns[step.who].call(step.command, { batchId: batches[n++ % batches.length] });
          } else if (step.command.endsWith('_last_action')) await conns[step.who].call(step.command, { userId: null });
          else await conns[step.who].call(step.command, { entityType: KIND, entityId: id });
          const raw = server().auditLog.filter((e) => e.entityType === KIND && String(e.entityId) === String(id) && ['CREATE', 'UPDATE', 'DELETE'].includes(e.action));
          const undo = raw.filter((e) => !e.isUndone).at(-1);
          const redo = raw.filter((e) => e.isUndone && e.redoable !== false).sort((a, b) => a.undoneSeq! - b.undoneSeq!).at(-1);
          const log = await api.getAuditLogs(KIND, id);
          expect([lastUndoableChange(log)?.id, lastRedoableChange(log)?.id], JSON.stringify(steps)).toEqual([undo?.id, redo?.id]);
        }
      }),
      { seed, numRuns: RUNS, endOnFailure: true },
    );
  });
});
