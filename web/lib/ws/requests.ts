// Requests awaiting their reply on the page connection, matched by id, and the frames that
// arrive: a reply to a waiting request, or a push turned into a window event.
import { AppLogger } from '../logger';

import { frameText } from './frame';

export interface ReplyFrame {
  id?: unknown;
  status?: unknown;
  result?: unknown;
  error?: { message?: unknown } | null;
  event?: unknown;
  data?: unknown;
}

interface Pending {
  resolve: (frame: ReplyFrame) => void;
  reject: (err: unknown) => void;
  timer?: ReturnType<typeof setTimeout>;
  // Looks again at a request whose bytes are still leaving the socket.
  watch?: ReturnType<typeof setTimeout>;
}

// How often a request still on its way out is looked at.
export const LEAVING_POLL_MS = 100;

function stopTimers(p: Pending): void {
  clearTimeout(p.timer);
  clearTimeout(p.watch);
}

// The bytes a socket holds that have not left yet; a socket that cannot tell holds none.
function held(ws: WebSocket): number {
  const n = ws.bufferedAmount;
  return typeof n === 'number' && Number.isFinite(n) ? n : 0;
}

export const NOT_CONNECTED = 'Not connected to server';

// A request that went out and got no answer (the socket closed, or the wait ran out): the server
// may have carried it out. One refused before it was sent is a plain Error.
export class UnansweredError extends Error {}

export const isUnanswered = (err: unknown): boolean => err instanceof UnansweredError;

export function nonEmptyText(v: unknown): v is string {
  return typeof v === 'string' && v.length > 0;
}

// The message of an error reply, or the fall-back when it has none.
export function replyError(frame: ReplyFrame, fallback: string): Error {
  const message = frame.error?.message;
  return new Error(nonEmptyText(message) ? message : fallback);
}

export class PendingRequests {
  private readonly waiting = new Map<string, Pending>();
  // Bytes handed to each socket so far: less what it still holds, what has left.
  private readonly queued = new WeakMap<WebSocket, number>();

  // Sends one request on the socket and waits for its reply frame. The time-out counts from when
  // the request has left: a large one (a statement of many thousand lines) can take long to write
  // out on a busy machine or a slow link, and that is not the server being late. While its bytes
  // keep leaving it waits on; when they stop leaving for the whole time-out it fails the same.
  send(
    ws: WebSocket | null,
    command: string,
    params: Record<string, unknown>,
    timeoutMs: number,
    onTimeout: () => Error,
  ): Promise<ReplyFrame> {
    if (!ws || ws.readyState !== WebSocket.OPEN) return Promise.reject(new Error(NOT_CONNECTED));
    const id = crypto.randomUUID();
    return new Promise<ReplyFrame>((resolve, reject) => {
      const pending: Pending = { resolve, reject };
      this.waiting.set(id, pending);
      const before = held(ws);
      try {
        ws.send(frameText(id, command, params));
      } catch (err) {
        this.waiting.delete(id);
        reject(err);
        return;
      }
      const end = (this.queued.get(ws) ?? 0) + Math.max(0, held(ws) - before);
      this.queued.set(ws, end);
      const arm = () => {
        clearTimeout(pending.timer);
        pending.timer = setTimeout(() => {
          if (this.waiting.get(id) !== pending) return;
          this.waiting.delete(id);
          stopTimers(pending);
          reject(onTimeout());
        }, timeoutMs);
      };
      arm();
      this.watchLeaving(ws, id, pending, end, arm);
      if (command !== 'auth') AppLogger.debug(`[WSClient] Sent command: ${command} (id=${id})`);
    });
  }

  // Restarts the wait while the request's bytes are seen leaving, and once more when the last of
  // them is seen gone after an earlier look found it still there.
  private watchLeaving(ws: WebSocket, id: string, pending: Pending, end: number, arm: () => void): void {
    const gone = () => (this.queued.get(ws) ?? 0) - held(ws);
    let last = gone();
    let looked = false;
    const look = () => {
      if (this.waiting.get(id) !== pending) return;
      const now = gone();
      if (now >= end) {
        if (looked) arm();
        return;
      }
      if (now > last) arm();
      last = now;
      looked = true;
      pending.watch = setTimeout(look, LEAVING_POLL_MS);
    };
    if (last < end) pending.watch = setTimeout(look, LEAVING_POLL_MS);
  }

  // Fails every waiting request with the text and forgets them.
  rejectAll(text: string): void {
    const all = [...this.waiting.values()];
    this.waiting.clear();
    for (const p of all) {
      stopTimers(p);
      p.reject(new UnansweredError(text));
    }
  }

  // One frame from the current socket: a reply settles its request, else a push is dispatched.
  handleFrame(data: unknown): void {
    let frame: ReplyFrame;
    try {
      if (typeof data !== 'string') throw new TypeError('binary frame');
      frame = JSON.parse(data) as ReplyFrame;
      if (frame === null) throw new TypeError('null frame');
    } catch (err) {
      AppLogger.warn('[WSClient] Failed to parse message:', err);
      return;
    }
    if (typeof frame !== 'object') return;
    const id = frame.id;
    if (nonEmptyText(id)) {
      const pending = this.waiting.get(id);
      if (pending) {
        stopTimers(pending);
        this.waiting.delete(id);
        pending.resolve(frame);
        return;
      }
    }
    if (nonEmptyText(frame.event)) {
      AppLogger.debug(`[WSClient] Received server event: ${frame.event}`);
      window.dispatchEvent(new CustomEvent(frame.event, { detail: frame.data ?? null }));
    }
  }
}
