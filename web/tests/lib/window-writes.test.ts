// Two windows of one user share their storage: each notes its writes and the order of their
// answers there. A write answered after a later write of the same thing from the other window is
// told in both; one answered in order, or with the same values, is not; what holds a secret is
// never kept in the storage.
import { beforeEach, describe, expect, it } from "vitest";

import { landingValues } from '@/lib/writes/late-landing';
import { otherWindowValue, recordWriteKey } from '@/lib/writes/own-writes';
import { followWindows, isOtherWindow, noteAnswered, noteSent, onWindowLanding, otherWindowSent, type WindowLanding } from '@/lib/api/window-writes';

const LOG_KEY = 'velk:window-writes';
const SEQ_KEY = 'velk:window-write-seq';
const ME = 'window-a';
const OTHER = 'window-b';
const THING = 'setting:maxSalesCashDateDays';
const save = (value: string) => ({ key: 'maxSalesCashDateDays', request: { value } });

type Logged = { client: string; seq: number; things: string[]; command: string; params: unknown; answered?: number };
const log = (): Logged[] => JSON.parse(localStorage.getItem(LOG_KEY) ?? '[]');
// The other window's own steps, as it writes them into the shared storage.
function otherSends(value: string): number {
  const seq = Number(localStorage.getItem(SEQ_KEY) ?? 0) + 1;
  localStorage.setItem(SEQ_KEY, String(seq));
  localStorage.setItem(LOG_KEY, JSON.stringify([...log(), { client: OTHER, seq, things: [THING], command: 'save_app_setting', params: save(value) }]));
  return seq;
}
function otherAnswered(seq: number): void {
  const n = Number(localStorage.getItem(SEQ_KEY) ?? 0) + 1;
  localStorage.setItem(SEQ_KEY, String(n));
  localStorage.setItem(LOG_KEY, JSON.stringify(log().map((w) => (w.client === OTHER && w.seq === seq ? { ...w, answered: n } : w))));
  window.dispatchEvent(new StorageEvent('storage', { key: LOG_KEY }));
}

let told: WindowLanding[] = [];
beforeEach(() => {
  localStorage.clear();
  told = [];
});
followWindows(ME);
onWindowLanding((l) => void told.push(l));

const said = () => told.map((l) => ({ mine: l.mine, now: (l.params as { request: { value: string } }).request.value, later: (l.later.params as { request: { value: string } }).request.value }));

describe('writes of two windows of one user', () => {
  it.each([
    {
      case: "this window's earlier save answered after the other's later one: told here, as this window's",
      run: () => {
        const mine = noteSent([THING], 'save_app_setting', save('31'));
        otherAnswered(otherSends('45'));
        noteAnswered(mine);
      },
      want: [{ mine: true, now: '31', later: '45' }],
    },
    {
      case: "the other window's earlier save answered after this one's later one: told here, as the other window's",
      run: () => {
        const theirs = otherSends('31');
        noteAnswered(noteSent([THING], 'save_app_setting', save('45')));
        otherAnswered(theirs);
      },
      want: [{ mine: false, now: '31', later: '45' }],
    },
    {
      case: 'answered in the order they were sent: nothing to tell',
      run: () => {
        const mine = noteSent([THING], 'save_app_setting', save('31'));
        const theirs = otherSends('45');
        noteAnswered(mine);
        otherAnswered(theirs);
      },
      want: [],
    },
    {
      case: 'the later one sent the same value: nothing to tell',
      run: () => {
        const mine = noteSent([THING], 'save_app_setting', save('31'));
        otherAnswered(otherSends('31'));
        noteAnswered(mine);
      },
      want: [],
    },
  ])('$case', ({ run, want }) => {
    run();
    expect(said()).toEqual(want);
  });

  it('keeps no secret in the storage, and offers nothing of such a write again', () => {
    const mine = noteSent(['user:new'], 'create_user', { request: { name: 'Ann', pin: '1234', role: 'USER' } });
    expect(log()[0].params).toBeNull();
    expect(localStorage.getItem(LOG_KEY)).not.toContain('1234');
    noteAnswered(mine);
    expect(told).toEqual([]);
  });

  it('knows the other window by the writes it noted, and itself and strangers as not it', () => {
    otherSends('45');
    expect([isOtherWindow(OTHER), isOtherWindow(ME), isOtherWindow('someone-else')]).toEqual([true, false, false]);
  });
});

// A late landing names each field as the user reads it, values in their places, never a raw key.
describe("a late landing's fields", () => {
  const later = (params: unknown) => ({ command: "update_payment" as const, params, sendAgain: () => Promise.resolve() });
  it.each([
    ["a setting", save("31"), save("45"), "Maximum Days Difference 31", "Maximum Days Difference 45"],
    ["the date format", { key: "dateFormat", request: { value: "dd/MM/yyyy" } }, { key: "dateFormat", request: { value: "yyyy-MM-dd" } }, "Date Format dd/MM/yyyy", "Date Format yyyy-MM-dd"],
    ["a record's changed fields only", { request: { amount: 1400, narration: "a", bank: "X" } }, { request: { amount: 1350, narration: "b", bank: "X" } }, "Amount 1,400.00, Narration a", "Amount 1,350.00, Narration b"],
    // Amounts and dates as the list's columns show them, never as stored.
    ["an amount sent as typed", { request: { amount: "1400.5" } }, { request: { amount: "1350" } }, "Amount 1,400.50", "Amount 1,350.00"],
    ["dates", { request: { pvDate: "2026-05-01", chequeDate: "2026-05-03T00:00:00Z" } }, { request: { pvDate: "2026-04-30", chequeDate: "2026-05-04" } }, "PV Date 01/05/26, Cheque Date 03/05/26", "PV Date 30/04/26, Cheque Date 04/05/26"],
    ["a date cleared", { request: { depDate: "2026-05-01" } }, { request: { depDate: null } }, "Deposit Date 01/05/26", "Deposit Date nothing"],
    ["a field of no column of its own", { request: { importBatchId: 1 } }, { request: { importBatchId: 2 } }, "Import Batch Id 1", "Import Batch Id 2"],
  ])("%s", (_name, early, late, now, laterText) => {
    expect(landingValues({ params: early, later: later(late) as never })).toEqual({ now, later: laterText });
  });
});

// A write named as the user's other window's is one of a window open beside this one: a window
// closed, or this one before it was loaded anew, noted its writes before this one started.
describe("the other window's writes", () => {
  it('counts those sent since this window started, not those noted before', () => {
    localStorage.setItem(LOG_KEY, JSON.stringify([{ client: 'closed-window', seq: 1, things: [THING], command: 'save_app_setting', params: save('31') }]));
    localStorage.setItem(SEQ_KEY, '1');
    followWindows(ME);
    otherSends('45');
    expect(otherWindowSent([THING])).toEqual([save('45')]);
  });
});

// A record row names the user's other window only for a write sent since this window started; a
// value a window closed (or this one before it was loaded anew) wrote is the record's stored state.
describe("a record row's value set by the other window", () => {
  const ROW = { id: 12, amount: 1350 };
  const written = (client: string, amount: number) => {
    const seq = Number(localStorage.getItem(SEQ_KEY) ?? 0) + 1;
    localStorage.setItem(SEQ_KEY, String(seq));
    const w = { client, seq, things: [recordWriteKey('BANK_PAYMENT', ROW.id)], command: 'update_bank_payment', params: { id: ROW.id, request: { amount } } };
    localStorage.setItem(LOG_KEY, JSON.stringify([...log(), w]));
  };
  // Its answer noted now: the write that came last from `client` was still out until then.
  const answered = (client: string) => {
    const seq = Number(localStorage.getItem(SEQ_KEY) ?? 0) + 1;
    localStorage.setItem(SEQ_KEY, String(seq));
    const all = log() as Array<{ client: string; answered?: number }>;
    all.filter((w) => w.client === client).at(-1)!.answered = seq;
    localStorage.setItem(LOG_KEY, JSON.stringify(all));
  };
  it.each([
    { case: 'a window since closed wrote it before this one started', before: [['closed-window', 1350]], since: [], want: false },
    { case: 'this window wrote it before it was loaded anew', before: [['window-a-before-reload', 1350]], since: [], want: false },
    { case: 'a window closed wrote it before, the other window another value since', before: [['closed-window', 1350]], since: [[OTHER, 1400]], want: false },
    { case: 'the other window wrote it since this one started', before: [], since: [[OTHER, 1350]], want: true },
    { case: 'the other window wrote it before this one started and again since', before: [[OTHER, 1350]], since: [[OTHER, 1350]], want: true },
    { case: 'the other window wrote it before this one started, answered since', before: [[OTHER, 1350]], since: [], answeredSince: [OTHER], want: true },
  ] as Array<{ case: string; before: Array<[string, number]>; since: Array<[string, number]>; answeredSince?: string[]; want: boolean }>)('$case: $want', ({ before, since, answeredSince, want }) => {
    for (const [c, a] of before) written(c, a);
    followWindows(ME);
    for (const [c, a] of since) written(c, a);
    for (const c of answeredSince ?? []) answered(c);
    expect(otherWindowValue('BANK_PAYMENT', ROW, 'amount')).toBe(want);
  });
});
