// @vitest-environment jsdom
// A record's update whose answer was lost, found stored later: the record's history (newest
// first) tells whether it replaced another user's change made after the page showed the values it
// was sent over, and the write's one toast then says so, naming the record and the field, never
// that a later change was the user's own.
import { afterEach, describe, expect, it, vi } from 'vitest';

const toasts = vi.hoisted(() => ({ warning: vi.fn(), info: vi.fn(), success: vi.fn(), error: vi.fn(), dismiss: vi.fn() }));
const history = vi.hoisted(() => ({ read: vi.fn() }));
vi.mock('sonner', () => ({ toast: toasts }));
vi.mock('@/lib/api/audit', () => ({ getAuditLogs: history.read }));

import { replacedIn } from '@/lib/api/landed-over';
import { WriteUnknownError, type WriteSettlement } from '@/lib/api/write';
import { DONE_AFTER_ALL, DONE_HELD_NOTE, toastWriteError, writeToastId } from '@/lib/writes/write-toast';

const CLERK = { changedBy: 'Clerk', userId: 3 };
const OTHER = { changedBy: 'Second Admin', userId: 9 };
const entry = (by: { changedBy: string; userId?: number }, diff: Record<string, [unknown, unknown]>, more: Record<string, unknown> = {}) => ({
  action: 'UPDATE',
  ...by,
  diff: Object.fromEntries(Object.entries(diff).map(([f, [o, n]]) => [f, { old: o, new: n }])),
  ...more,
});
const CREATED = entry(OTHER, { ref: [null, 'RM-0'], amount: [null, 2250] }, { action: 'CREATE' });
const update = (request: Record<string, unknown>) => ({ id: 800002, request });
const nameOnly = ({ changedBy }: { changedBy: string }) => ({ changedBy });

describe('what an update found stored replaced', () => {
  it.each([
    {
      case: "another user's change made after the page showed the record",
      history: [entry(CLERK, { ref: ['THEIRS-1', 'RM-1'] }), entry(OTHER, { ref: ['RM-0', 'THEIRS-1'] }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'RM-0' },
      replaced: [{ field: 'ref', theirs: 'THEIRS-1', by: 'Second Admin' }],
    },
    {
      case: "another user's change the page showed as it sent",
      history: [entry(CLERK, { ref: ['THEIRS-1', 'RM-1'] }), entry(OTHER, { ref: ['RM-0', 'THEIRS-1'] }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'THEIRS-1' },
      replaced: [],
    },
    {
      case: "the user's own change from another window, told by the user id",
      history: [entry(CLERK, { ref: ['RM-2', 'RM-1'] }), entry(CLERK, { ref: ['RM-0', 'RM-2'] }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'RM-0' },
      replaced: [],
    },
    {
      case: 'entries that name their author only: another name is another user',
      history: [entry(nameOnly(CLERK), { ref: ['THEIRS-1', 'RM-1'] }), entry(nameOnly(OTHER), { ref: ['RM-0', 'THEIRS-1'] }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'RM-0' },
      replaced: [{ field: 'ref', theirs: 'THEIRS-1', by: 'Second Admin' }],
    },
    {
      case: 'an amount sent as a number and stored as text, the same as the page showed',
      history: [entry(CLERK, { amount: ['2250', 1260] }), CREATED],
      sent: { amount: 1260 },
      over: { amount: 2250 },
      replaced: [],
    },
    {
      case: 'only the fields it sent: another change of a field it did not send is not its to tell',
      history: [entry(CLERK, { ref: ['RM-0', 'RM-1'] }), entry(OTHER, { amount: [2250, 7770] }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'RM-0' },
      replaced: [],
    },
    {
      case: 'its own entry not in the history yet: nothing is told',
      history: [entry(OTHER, { ref: ['RM-0', 'THEIRS-1'] }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'RM-0' },
      replaced: [],
    },
    {
      case: 'an undone entry of the same value is not its own: the newest that stands is',
      history: [entry(CLERK, { ref: ['RM-0', 'RM-1'] }), entry(OTHER, { ref: ['RM-1', 'RM-0'] }), entry(CLERK, { ref: ['THEIRS-1', 'RM-1'] }, { isUndone: true }), CREATED],
      sent: { ref: 'RM-1' },
      over: { ref: 'RM-0' },
      replaced: [],
    },
  ])('$case', ({ history: entries, sent, over, replaced }) => {
    expect(replacedIn(entries, update(sent), over)).toEqual(replaced);
  });
});

const KEY = 'record:BANK_RECEIPT:800002';
// An update of REF to RM-1 sent over RM-0, whose answer was lost; `held`: a save was held behind it.
function unknownUpdate(held: boolean) {
  let settle!: (s: WriteSettlement) => void;
  const settled = new Promise<WriteSettlement>((r) => (settle = r));
  const sent = update({ ref: 'RM-1' });
  const err = new WriteUnknownError('update_bank_receipt', KEY, new Error('dropped'), 0, settled, () => held, null, { params: sent, values: { ref: 'RM-0' } });
  return { err, settle };
}

afterEach(() => vi.clearAllMocks());

describe('the toast of an update found stored after its answer was lost', () => {
  it.each([
    { case: "over another user's change, with a save held behind it", held: true, history: [entry(CLERK, { ref: ['THEIRS-1', 'RM-1'] }), entry(OTHER, { ref: ['RM-0', 'THEIRS-1'] })], theirs: true },
    { case: "over another user's change", held: false, history: [entry(CLERK, { ref: ['THEIRS-1', 'RM-1'] }), entry(OTHER, { ref: ['RM-0', 'THEIRS-1'] })], theirs: true },
    { case: 'over what the page showed, with a save held behind it', held: true, history: [entry(CLERK, { ref: ['RM-0', 'RM-1'] })], theirs: false },
    { case: 'when the history cannot be read', held: true, history: null, theirs: false },
  ])('$case', async ({ held, history: entries, theirs }) => {
    history.read.mockImplementation(() => (entries ? Promise.resolve(entries) : Promise.reject(new Error('not connected'))));
    const { err, settle } = unknownUpdate(held);
    toastWriteError(err, undefined, { named: 'SL 196: REF', record: 'SL 196' });
    settle({ kind: 'done', result: undefined });
    await vi.waitFor(() => expect(toasts.warning.mock.calls.length + toasts.success.mock.calls.length).toBe(2));
    const [title, options] = [...toasts.warning.mock.calls, ...toasts.success.mock.calls].at(-1)!;
    expect(options.id).toBe(writeToastId(KEY));
    if (theirs) {
      expect(toasts.success).not.toHaveBeenCalled();
      expect(title).toBe('Another user changed Ref while your save was out');
      expect(options.description).toBe('SL 196: your save reached the server after Second Admin\'s change and replaced their Ref THEIRS-1 with your Ref RM-1. The list shows what the server holds.');
    } else {
      expect(title).toBe(DONE_AFTER_ALL);
      expect(options.description).toBe(DONE_HELD_NOTE);
    }
  });
});
