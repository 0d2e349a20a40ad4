// The write path's own rules, with the sending stood in for: which sends are the same write, what
// counts as a refusal, and when a read may settle a write whose answer did not come.
import { describe, expect, it, vi } from 'vitest';

import {
  runWrite,
  settleByRead,
  UNDO_REDO_KEY,
  writeKey,
  writeState,
  isWriteRefused,
  isWriteUnknown,
  type WriteUnknownError,
} from '../../lib/api/write';
import { UnansweredError } from '../../lib/ws/requests';
import type { ReplyFrame } from '../../lib/ws/requests';
import { settle, tick, until } from './helpers';
import { signedInSuite } from './signed-in';

// The reads below wait for a connected page client, as a page's would.
signedInSuite();
// The desk's own clock moves with the timers: a read waits from when the write went out.
const FAKE: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout', 'performance'] };

describe('writeKey', () => {
  it.each([
    ['every undo and redo form is one write', ['undo_last_action', { userId: 1 }], ['redo_batch', { batchId: 'b' }], true],
    ['the page that sends it does not make it another write', ['delete_bank_payment', { id: 1, client_id: 'a' }], ['delete_bank_payment', { id: 1, client_id: 'b' }], true],
    ['the order of the params does not either', ['update_bank_payment', { id: 1, request: { a: 1, b: 2 } }], ['update_bank_payment', { request: { b: 2, a: 1 }, id: 1 }], true],
    ['another record is another write', ['delete_bank_payment', { id: 1 }], ['delete_bank_payment', { id: 2 }], false],
    ['changed values are another write', ['update_bank_payment', { id: 1, request: { a: 1 } }], ['update_bank_payment', { id: 1, request: { a: 2 } }], false],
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
// after a drop.
async function unknownWrite(late: Promise<ReplyFrame | null> | null): Promise<WriteUnknownError> {
  const params = { key: `k-${Math.random()}`, request: { value: 'v' } };
  const r = settle(
    runWrite('save_app_setting', params, async () => {
      const err = new UnansweredError('Connection closed');
      if (late) err.late = late;
      throw err;
    }),
  );
  await until(r.done);
  expect(isWriteUnknown(r.error())).toBe(true);
  return r.error() as WriteUnknownError;
}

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
