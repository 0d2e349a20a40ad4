// The write path's own rules, with the sending stood in for: which sends are the same write, what
// counts as a refusal, and when a read may settle a write whose answer did not come.
import { describe, expect, it, vi } from 'vitest';

import type { CommandName } from '../../lib/api/commands';
import { WRITE_RULES } from '../../lib/api/write-rules';
import {
  COMMAND_ACCESS,
  isWriteBusy,
  onWriteSettled,
  runWrite,
  settleWrite,
  type SettledWrite,
  type WriteBusyError,
  settleByRead,
  UNDO_REDO_KEY,
  writeKey,
  writeState,
  isWriteRefused,
  isWriteUnknown,
  type LateLanding,
  onLateLanding,
  type WriteUnknownError,
  sentByThisPage,
  waitsBehind,
  wentUnanswered,
} from '../../lib/api/write';
import { sendServerCommand } from '../../lib/api/transport';
import { EVENTS } from '../../lib/constants';
import { UnansweredError } from '../../lib/ws/requests';
import type { ReplyFrame } from '../../lib/ws/requests';
import { settle, tick, until } from './helpers';
import { signedInSuite } from './signed-in';


// The reads below wait for a connected page client, as a page's would.
const session = signedInSuite();
// The desk's own clock moves with the timers: a read waits from when the write went out.
const FAKE: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout', 'performance'] };

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

// The commands that only read, kept here apart from the command map: a command that writes but is
// marked a read there would leave the write path without a word.
const READS = [
  'check_admin', 'get_current_user', 'get_users', 'can_user_delete_record', 'get_user_shortcuts',
  'get_pending_notifications', 'get_action_items', 'get_bank_payments', 'get_bank_receipts',
  'get_bank_daily_deposits', 'get_next_slno', 'check_unique_value', 'get_suggested_documents',
  'get_recent_documents', 'get_record_documents', 'get_documents_by_paths', 'get_document_configs',
  'get_mobile_upload_session', 'get_mobile_upload_files', 'get_bank_statements', 'get_statement_imports',
  'preview_bank_statement_import', 'preview_delete_statement_import', 'preview_reconciliation',
  'get_reco_entry', 'preview_auto_add', 'get_tally_settings', 'test_tally_connection',
  'get_tally_sync_status', 'list_tally_ledgers', 'tally_preview_post', 'get_tally_post',
  'preview_tally_match', 'get_audit_logs', 'get_recent_activities', 'get_undoable_actions',
  'get_page_config', 'get_table_preferences', 'get_field_memory', 'get_all_field_memories',
  'get_app_setting', 'get_backup_settings', 'get_backup_status', 'get_backup_logs', 'get_update_info',
  'get_master_data', 'get_reminder_configs', 'get_reminder_config', 'get_reminder_logs',
];

describe('which commands write', () => {
  it('the reads marked in the command map are exactly the kept reads', () => {
    const marked = (Object.keys(COMMAND_ACCESS) as CommandName[]).filter((c) => COMMAND_ACCESS[c] === 'read');
    expect(marked.sort()).toEqual([...READS].sort());
  });

  it('every writing command has its rule, and only they have one', () => {
    const writes = (Object.keys(COMMAND_ACCESS) as CommandName[]).filter((c) => COMMAND_ACCESS[c] === 'write');
    expect(Object.keys(WRITE_RULES).sort()).toEqual(writes.sort());
  });
});

describe('writeKey', () => {
  it.each([
    ['every undo and redo form is one write', ['undo_last_action', { userId: 1 }], ['redo_batch', { batchId: 'b' }], true],
    ['the page that sends it does not make it another write', ['delete_bank_payment', { id: 1, client_id: 'a' }], ['delete_bank_payment', { id: 1, client_id: 'b' }], true],
    ['the order of the params does not either', ['update_bank_payment', { id: 1, request: { a: 1, b: 2 } }], ['update_bank_payment', { request: { b: 2, a: 1 }, id: 1 }], true],
    ['another record is another write', ['delete_bank_payment', { id: 1 }], ['delete_bank_payment', { id: 2 }], false],
    ['a later save of a record with other values is the same write', ['update_bank_payment', { id: 1, request: { amount: 1400 } }], ['update_bank_payment', { id: 1, request: { amount: 1350 } }], true],
    ["a record's update and its delete are one write", ['update_bank_receipt', { id: 7, request: { amount: 1 } }], ['delete_bank_receipt', { id: 7 }], true],
    ['the same id of another kind is another record', ['update_bank_payment', { id: 7, request: {} }], ['update_bank_receipt', { id: 7, request: {} }], false],
    ["a reminder's toggle and its edit are one write", ['update_reminder_config', { id: 3, request: { isActive: false } }], ['update_reminder_config', { id: 3, request: { name: 'x' } }], true],
    ["a setting's two values are one write", ['save_app_setting', { key: 'k', request: { value: 'a' } }], ['save_app_setting', { key: 'k', request: { value: 'b' } }], true],
    ["a record's Tally post with other overrides is one write", ['tally_post', { request: { entityType: 'BANK_PAYMENT', entityId: 4, flagKind: 'BANK_ENTRY' } }], ['tally_post', { request: { entityType: 'BANK_PAYMENT', entityId: 4, flagKind: 'BANK_ENTRY', overrides: { narration: 'n' } } }], true],
    ['two batch deletes of 65 records each are two writes', ['delete_bank_payments_batch', { ids: range(1, 65) }], ['delete_bank_payments_batch', { ids: range(2, 65) }], false],
    ['a long list without a rule keys on its items too', ['x_unruled', { ids: range(1, 65) }], ['x_unruled', { ids: range(2, 65) }], false],
  ] as const)('%s', (_n, [c1, p1], [c2, p2], same) => {
    expect(writeKey(c1, p1) === writeKey(c2, p2)).toBe(same);
  });

  it('undo and redo share the one key', () => expect(writeKey('undo_action', { entityType: 'X', entityId: 1 })).toBe(UNDO_REDO_KEY));
});

describe('refusals', () => {
  it.each([
    ['success false with a message', { success: false, message: 'Nothing to undo' }, 'Nothing to undo'],
    ['success false with an error text', { success: false, error: 'Locked' }, 'Locked'],
    ['success false alone', { success: false }, 'The server refused the change'],
    ['success true', { success: true }, null],
    ['a list', [{ success: false }], null],
    ['null', null, null],
  ])('an answer of %s', async (_n, answer, refusal) => {
    const r = settle(runWrite('save_app_setting', { key: `k-${Math.random()}`, request: { value: 'v' } }, async () => answer));
    await until(r.done);
    if (refusal === null) expect(r.value()).toEqual(answer);
    else {
      expect(isWriteRefused(r.error())).toBe(true);
      expect((r.error() as Error).message).toBe(refusal);
    }
  });
});

// A write whose send failed unanswered; `late` is its late reply on a socket still open, or none
// after a drop. A reminder's test has no read of its own in the path: only the reads made here
// settle it.
async function unknownWrite(late: Promise<ReplyFrame | null> | null, command: CommandName = 'test_reminder_config', params: unknown = { id: `r-${Math.random()}` }): Promise<WriteUnknownError> {
  const r = settle(
    runWrite(command, params as never, async () => {
      const err = new UnansweredError('Connection closed');
      if (late) err.late = late;
      throw err;
    }),
  );
  await until(r.done);
  expect(isWriteUnknown(r.error())).toBe(true);
  return r.error() as WriteUnknownError;
}

describe('one write of a thing at a time', () => {
  it.each([
    ["a later save of a record whose edit is unanswered is not sent", ['update_bank_payment', { id: 91, request: { amount: 1400 } }], ['update_bank_payment', { id: 91, request: { amount: 1350 } }], true],
    ['a delete of a record in an unanswered batch delete is not sent', ['delete_bank_payments_batch', { ids: [92, 93] }], ['delete_bank_payment', { id: 93 }], true],
    ['a record outside it is sent', ['delete_bank_payments_batch', { ids: [94, 95] }], ['delete_bank_payment', { id: 96 }], false],
  ] as const)('%s', async (_n, [c1, p1], [c2, p2], busy) => {
    const first = await unknownWrite(null, c1, p1);
    const second = settle(runWrite(c2, p2 as never, async () => 'sent'));
    await until(second.done);
    expect(isWriteBusy(second.error())).toBe(busy);
    if (busy) expect((second.error() as WriteBusyError).key).toBe(first.key);
    settleWrite(first.key, { kind: 'released' });
  });
});

describe('a save held behind an unknown write', () => {
  // The held save goes out once the unknown one ends, over what it left; the page is told that
  // what it shows may not be what was stored.
  it.each([
    ['held behind it: it hears the end, and the write is marked as having a change held behind it', 'press', true],
    ["held in an open row, outside the path: the row's word marks it the same", 'row', true],
    ['none held: the write is not marked', null, false],
  ] as const)('%s', async (_n, how, marked) => {
    const want = { kind: 'done', result: { id: 91 } };
    const first = await unknownWrite(null, 'update_bank_payment', { id: 91, request: { amount: 1280 } });
    let held: WriteBusyError | null = null;
    if (how === 'row') waitsBehind(writeKey('update_bank_payment', { id: 91 }));
    if (how === 'press') {
      const second = settle(runWrite('update_bank_payment', { id: 91, request: { amount: 1275 } }, async () => ({ id: 91 }) as never));
      await until(second.done);
      held = second.error() as WriteBusyError;
    }
    settleWrite(first.key, { kind: 'done', result: { id: 91 } });
    expect(await first.settled).toEqual(want);
    expect(first.heldBehind).toBe(marked);
    if (held) expect(await held.settled).toEqual(want);
  });
});

describe("the page's own writes", () => {
  // A stored value that this page's unanswered write set is the user's own, however it arrived, and
  // so is the one its latest write of the field set, answered too (a row opened while it was out
  // hears its answer as the record's change); another value, another record's, or one an answered
  // save set before a later one of the field is not known to be. A write that went unanswered may
  // have landed since; one refused stored nothing.
  it.each([
    ['the value its unanswered save set', 'unanswered', 71, { amount: 1400 }, 71, 'amount', true],
    ['the value as the server writes it back (a number as text)', 'unanswered', 73, { amount: '1400' }, 73, 'amount', true],
    ['another value of the field', 'unanswered', 74, { amount: 1350 }, 74, 'amount', false],
    ['a field its save did not set', 'unanswered', 75, { amount: 1400, description: 'x' }, 75, 'description', false],
    ["another record's value", 'unanswered', 76, { amount: 1400 }, 72, 'amount', false],
    ['the value its latest save of the field set, answered', 'answered', 77, { amount: 1400 }, 77, 'amount', true],
    ['the value an answered save set before a later one of the field', 'answered, then a later one', 78, { amount: 1400 }, 78, 'amount', false],
    // Never stored, or replaced since by the page's own later save: the value is another's now.
    ['the value its unanswered save set, refused after all', 'refused', 61, { amount: 1400 }, 61, 'amount', false],
    ['the value its unanswered save set, stored and then replaced by its later save', 'done, then a later one', 62, { amount: 1400 }, 62, 'amount', false],
    ['the value its unanswered save set, found stored', 'done', 63, { amount: 1400 }, 63, 'amount', true],
  ] as const)('%s', async (_name, how, sentTo, stored, id, field, own) => {
    const params = { id: sentTo, request: { amount: 1400 } };
    const answered = (request: Record<string, unknown>) => runWrite('update_bank_payment', { id: sentTo, request }, async () => ({ id: sentTo }) as never);
    if (how.startsWith('answered')) await answered(params.request);
    else {
      const first = await unknownWrite(null, 'update_bank_payment', params);
      const ending = how === 'unanswered' ? 'released' : how === 'refused' ? 'refused' : 'done';
      settleWrite(first.key, ending === 'refused' ? { kind: 'refused', error: new Error('Amount is locked') } : ending === 'done' ? { kind: 'done', result: { id: sentTo } } : { kind: 'released' });
      await first.settled;
    }
    if (how.endsWith('a later one')) await answered({ amount: 1350 });
    expect(sentByThisPage(writeKey('update_bank_payment', { id }), field, stored)).toBe(own);
  });

  // A slow server stores the write and pushes it just before it answers: its echo, heard while it
  // is out or read once it is answered, is the page's own; a state stored after its answer is not.
  it.each([
    ['its echo heard while the save is still out', 'out', { amount: 1400, updatedAt: 'T1' }, true],
    ['its echo, stamped as the answer, read once the save is answered', 'answered', { amount: 1400, updatedAt: 'T1' }, true],
    ['the same value stored later, stamped after the answer', 'answered', { amount: 1400, updatedAt: 'T2' }, false],
  ] as const)('%s', async (_name, when, stored, own) => {
    const id = when === 'out' ? 78 : 79;
    let answer!: (v: unknown) => void;
    const running = runWrite('update_bank_payment', { id, request: { amount: 1400 } }, () => new Promise((r) => (answer = r)) as never);
    await until(() => answer !== undefined);
    if (when === 'answered') {
      answer({ id, amount: 1400, updatedAt: 'T1' });
      await running;
    }
    expect(sentByThisPage(writeKey('update_bank_payment', { id }), 'amount', stored)).toBe(own);
    if (when === 'out') {
      answer({ id, amount: 1400, updatedAt: 'T1' });
      await running;
    }
  });

  it.each([
    ['answered', false],
    ['unanswered', true],
  ] as const)('a write %s: whether it may have landed since', async (how, unanswered) => {
    const params = { request: { entityType: 'BANK_PAYMENT', entityId: how === 'answered' ? 81 : 82, flagKind: 'BANK_ENTRY' } };
    if (how === 'answered') await runWrite('tally_post', params as never, async () => ({ status: 'ok' }) as never);
    else settleWrite((await unknownWrite(null, 'tally_post', params)).key, { kind: 'released' });
    expect(wentUnanswered(writeKey('tally_post', params))).toBe(unanswered);
  });
});

describe('settlements', () => {
  it('every page hears an unknown write end, with what was sent', async () => {
    const heard: SettledWrite[] = [];
    const off = onWriteSettled((w) => heard.push(w));
    try {
      const params = { id: 97, request: { isActive: false } };
      const err = await unknownWrite(null, 'update_reminder_config', params);
      settleWrite(err.key, { kind: 'done', result: null });
      expect(heard).toEqual([{ command: 'update_reminder_config', params, key: err.key, settlement: { kind: 'done', result: null } }]);
    } finally {
      off();
    }
  });
});

describe('settleByRead', () => {
  it.each([
    ['a read that finds it settles it done', true, { kind: 'done', result: undefined }],
    ['a read that does not settles it absent', false, { kind: 'absent' }],
  ])('after a drop, %s, and only once the server can no longer be storing it', async (_n, there, want) => {
    vi.useFakeTimers(FAKE);
    try {
      const err = await unknownWrite(null);
      let reads = 0;
      const ended = settle(settleByRead(err, async () => (reads++, there)));
      await vi.advanceTimersByTimeAsync(29_000);
      expect(reads).toBe(0);
      await vi.advanceTimersByTimeAsync(1_100);
      await until(ended.done);
      expect(reads).toBe(1);
      expect(ended.value()).toEqual(want);
      expect(writeState(err.key)).toBe('idle');
    } finally {
      vi.useRealTimers();
    }
  });

  // While its late answer may still come the server may still be at it: a read that finds
  // nothing settles nothing, and the late answer, or its end, decides.
  it.each([
    ['the late answer settles it', { status: 'success', result: { stored: true } }, 1, { kind: 'done', result: { stored: true } }],
    ['once none can come, the next read settles it absent', null, 2, { kind: 'absent' }],
  ] as const)('a read that finds nothing while a late answer may come waits: %s', async (_n, late, wantReads, want) => {
    vi.useFakeTimers(FAKE);
    try {
      let answer!: (f: ReplyFrame | null) => void;
      const err = await unknownWrite(new Promise((r) => (answer = r)));
      let reads = 0;
      const ended = settle(settleByRead(err, async () => (reads++, false)));
      await vi.advanceTimersByTimeAsync(31_000);
      await until(() => reads === 1);
      await tick();
      expect(ended.done()).toBe(false);
      expect(writeState(err.key)).toBe('unknown');
      answer(late);
      await until(ended.done);
      expect(ended.value()).toEqual(want);
      expect(reads).toBe(wantReads);
    } finally {
      vi.useRealTimers();
    }
  });

  // On a live connection the server may be at it for a while; a push that shows it is done says so.
  // After a drop its push may be lost with the connection: the read on the connection's return
  // that shows it says so as well.
  it.each([
    ['on a live connection, a push that shows it settles it done at once', true, EVENTS.DATA_CHANGED],
    ['on a live connection, a push that does not show it settles nothing yet', false, EVENTS.DATA_CHANGED],
    ['after a drop, a save held behind it, the connection back and a read that shows it settle it done at once', true, EVENTS.WS_RECONNECTED],
    ['after a drop, a save held behind it, the connection back and a read that does not show it settle nothing yet', false, EVENTS.WS_RECONNECTED],
  ])('%s', async (_n, there, event) => {
    vi.useFakeTimers(FAKE);
    try {
      const err = await unknownWrite(new Promise(() => {}));
      if (event === EVENTS.WS_RECONNECTED) waitsBehind(err.key);
      let reads = 0;
      const ended = settle(settleByRead(err, async () => (reads++, there)));
      await vi.advanceTimersByTimeAsync(2_000);
      expect(reads).toBe(0);
      window.dispatchEvent(new CustomEvent(event, { detail: { type: 'ReminderConfig', action: 'update' } }));
      await until(() => reads === 1);
      await tick();
      expect(ended.done()).toBe(there);
      if (there) expect(ended.value()).toEqual({ kind: 'done', result: undefined });
      else {
        expect(writeState(err.key)).toBe('unknown');
        settleWrite(err.key, { kind: 'absent' });
      }
    } finally {
      vi.useRealTimers();
    }
  });

  // Nothing held behind it, the connection's return does not hurry it: its read waits as after any drop.
  it('after a drop, nothing held behind it, the connection back reads nothing', async () => {
    vi.useFakeTimers(FAKE);
    try {
      const err = await unknownWrite(null);
      let reads = 0;
      const ended = settle(settleByRead(err, async () => (reads++, true)));
      await vi.advanceTimersByTimeAsync(2_000);
      window.dispatchEvent(new CustomEvent(EVENTS.WS_RECONNECTED, { detail: {} }));
      await tick();
      await vi.advanceTimersByTimeAsync(1_000);
      expect(reads).toBe(0);
      expect(ended.done()).toBe(false);
      settleWrite(err.key, { kind: 'absent' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('a read that fails is made again', async () => {
    vi.useFakeTimers(FAKE);
    try {
      const err = await unknownWrite(null);
      let reads = 0;
      const ended = settle(
        settleByRead(err, async () => {
          reads++;
          if (reads === 1) throw new Error('Server unreachable');
          return true;
        }),
      );
      await vi.advanceTimersByTimeAsync(31_000);
      await until(() => reads === 1);
      await vi.advanceTimersByTimeAsync(5_000);
      await until(ended.done);
      expect(reads).toBe(2);
      expect(ended.value()).toEqual({ kind: 'done', result: undefined });
    } finally {
      vi.useRealTimers();
    }
  });
});

// A write let go of before its outcome was known (sent again at the user's word, or not shown by a
// read after a drop) is still heard: landing after a later write of the same thing, it is told
// with both values, and the views read again.
describe('a write let go of that lands late', () => {
  const KEY = 'maxSalesCashDateDays';
  const setting = (value: string) => ({ key: KEY, request: { value } });
  it.each([
    ['released, its late answer comes after a later save: told, the later one to send again', 'released', 'done', true, true],
    ['released, its late answer refuses it: nothing told', 'released', 'refused', true, false],
    ['released, with no later save: the views read again, nothing more told', 'released', 'done', false, false],
    ['not shown by a read after a drop, then stored after a later save: a push finds it, told', 'absent', 'stored', true, true],
  ] as const)('%s', async (_n, letGo, end, laterSave, told) => {
    const heard: SettledWrite[] = [];
    const landings: LateLanding[] = [];
    const offs = [onWriteSettled((w) => heard.push(w)), onLateLanding((l) => landings.push(l))];
    try {
      let answer!: (f: ReplyFrame | null) => void;
      const first = await unknownWrite(letGo === 'released' ? new Promise((r) => (answer = r)) : null, 'save_app_setting', setting('31'));
      settleWrite(first.key, { kind: letGo });
      let laterSent = 0;
      if (laterSave) await runWrite('save_app_setting', setting('45'), async () => (laterSent++, { success: true }));
      heard.length = 0;
      if (end === 'stored') {
        // The lost save is stored now, and its push reaches the page.
        await sendServerCommand('save_app_setting', setting('31'));
        window.dispatchEvent(new CustomEvent('DATA_CHANGED', { detail: { key: KEY } }));
      } else answer(end === 'done' ? { status: 'success', result: { success: true } } : { status: 'error', error: { message: 'No' } });
      if (end !== 'refused') await until(() => heard.length > 0);
      else await tick();
      expect(heard.map((w) => [w.command, w.params, w.settlement.kind])).toEqual(end === 'refused' ? [] : [['save_app_setting', setting('31'), 'done']]);
      expect(landings.map((l) => [l.params, l.later.params])).toEqual(told ? [[setting('31'), setting('45')]] : []);
      if (!told) return;
      // Sent again at the user's word, the later one goes out as it was, and the views read again.
      await landings[0].later.sendAgain();
      expect(laterSent).toBe(2);
      expect(heard.at(-1)).toMatchObject({ params: setting('45'), settlement: { kind: 'done' } });
    } finally {
      for (const off of offs) off();
      await sendServerCommand('save_app_setting', setting('30'));
      void session;
    }
  });
});
