// The reply wait of a request on the page connection counts from when the request has left the
// socket: a large one still going out on a busy machine or a slow link is not the server being
// late. A socket double holds the bytes sent and lets them go at the pace a case sets.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { JsonText } from '../../lib/ws-client';
import { LEAVING_POLL_MS, PendingRequests } from '../../lib/ws/requests';
import { errorMessage, installBridge, settle } from './helpers';

const TIMEOUT = 30_000;
const TICK = LEAVING_POLL_MS;

class HeldSocket {
  readonly readyState = WebSocket.OPEN;
  bufferedAmount = 0;
  readonly sent: string[] = [];

  send(text: string) {
    this.sent.push(text);
    this.bufferedAmount += text.length;
  }

  release(bytes: number) {
    this.bufferedAmount = Math.max(0, this.bufferedAmount - bytes);
  }

  // The answer to the n-th request sent.
  reply(n: number): string {
    return JSON.stringify({ id: (JSON.parse(this.sent[n]) as { id: string }).id, status: 'success', result: 'stored' });
  }
}

const send = (requests: PendingRequests, socket: HeldSocket, size: number) =>
  settle(requests.send(socket as unknown as WebSocket, 'import_bank_statement', { rows: new JsonText(`"${'x'.repeat(size)}"`) }, TIMEOUT, () => new Error('timed out')));

beforeAll(() => {
  installBridge();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the reply wait of a request still leaving the socket', () => {
  // A request of 400 kB whose bytes leave evenly over `leaveMs` until `stopAt`, answered at
  // `answerAt`; `settledAt` is when the call ends, to the tick.
  it.each([
    { name: 'a request taking 40 s to leave, answered 5 s after, gets its answer', leaveMs: 40_000, stopAt: Infinity, answerAt: 45_000, outcome: 'stored', settledAt: 45_000 + TICK },
    { name: 'a request whose bytes stop leaving after 10 s fails 30 s after that', leaveMs: 40_000, stopAt: 10_000, answerAt: null, outcome: 'timed out', settledAt: 40_000 },
    { name: 'a request leaving at once and never answered fails 30 s after it was sent', leaveMs: TICK, stopAt: Infinity, answerAt: null, outcome: 'timed out', settledAt: TIMEOUT },
  ])('$name', async ({ leaveMs, stopAt, answerAt, outcome, settledAt }) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const socket = new HeldSocket();
    const requests = new PendingRequests();
    const r = send(requests, socket, 400_000);
    const perTick = socket.bufferedAmount / (leaveMs / TICK);
    let t = 0;
    while (!r.done() && t < 120_000) {
      if (t < stopAt) socket.release(perTick);
      if (t === answerAt) requests.handleFrame(socket.reply(0));
      await vi.advanceTimersByTimeAsync(TICK);
      t += TICK;
    }
    const got = !r.done() ? 'still waiting' : r.error() ? errorMessage(r.error()) : r.value()?.result;
    expect(got).toBe(outcome);
    expect(t).toBe(settledAt);
  });

  it('a small request sent behind a large one waits from when it has left too', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const socket = new HeldSocket();
    const requests = new PendingRequests();
    const large = send(requests, socket, 400_000);
    await vi.advanceTimersByTimeAsync(1000);
    const small = send(requests, socket, 10);
    // Everything held leaves over the next 40 s; the small one is answered 5 s after.
    const perTick = socket.bufferedAmount / (40_000 / TICK);
    for (let t = 0; t < 45_000; t += TICK) {
      socket.release(perTick);
      await vi.advanceTimersByTimeAsync(TICK);
    }
    requests.handleFrame(socket.reply(1));
    await vi.advanceTimersByTimeAsync(0);
    expect(small.value()).toEqual({ id: expect.any(String), status: 'success', result: 'stored' });
    expect(large.done()).toBe(false);
  });
});
