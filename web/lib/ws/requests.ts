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
  timer: ReturnType<typeof setTimeout>;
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

  // Sends one request on the socket and waits for its reply frame.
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
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(onTimeout());
      }, timeoutMs);
      this.waiting.set(id, { resolve, reject, timer });
      try {
        ws.send(frameText(id, command, params));
      } catch (err) {
        this.waiting.delete(id);
        clearTimeout(timer);
        reject(err);
        return;
      }
      if (command !== 'auth') AppLogger.debug(`[WSClient] Sent command: ${command} (id=${id})`);
    });
  }

  // Fails every waiting request with the text and forgets them.
  rejectAll(text: string): void {
    const all = [...this.waiting.values()];
    this.waiting.clear();
    for (const p of all) {
      clearTimeout(p.timer);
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
        clearTimeout(pending.timer);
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
