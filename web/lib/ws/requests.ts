// Requests awaiting their reply on the page connection, matched by id, and the frames that
// arrive: a reply to a waiting request, or a push turned into a window event.
import { AppLogger } from '../logger';

import { frameText } from './frame';
import { frameRefusal, scanFrame, scannedId } from './frame-bounds';
import type { ServerSocket } from './socket';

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
function held(ws: ServerSocket): number {
  const n = ws.bufferedAmount;
  return typeof n === 'number' && Number.isFinite(n) ? n : 0;
}

export const NOT_CONNECTED = 'Not connected to server';

// What a request whose wait ran out still hears on the same socket: the reply frame, or null
// once none can come (the socket closed, or the listening ended).
export type LateReply = Promise<ReplyFrame | null>;

// How long a reply is still listened for after its wait ran out: a busy server answers late, and
// what it answers tells a caller whether a change it made is stored.
export const LATE_REPLY_MS = 5 * 60_000;

// A request that went out and got no answer it can read (the socket closed, the wait ran out, or
// the reply was too large to build): the server may have carried it out. One refused before it
// was sent is a plain Error. `late` is there when the wait ran out on a socket still open: the
// reply may still come.
export class UnansweredError extends Error {
  late?: LateReply;
}

// The unanswered request itself, or the one behind an error it caused (a write left unknown).
function unansweredOf(err: unknown): UnansweredError | null {
  if (err instanceof UnansweredError) return err;
  const cause = err instanceof Error ? (err as { cause?: unknown }).cause : undefined;
  return cause instanceof UnansweredError ? cause : null;
}

export const isUnanswered = (err: unknown): boolean => unansweredOf(err) !== null;

/** What became of a request whose wait ran out on an open socket: answered or refused late, or no reply. */
export type LateOutcome = { kind: 'answered'; result: unknown } | { kind: 'refused'; error: Error } | { kind: 'none' };

/** The late outcome of an unanswered request, or null when no reply can come (the socket closed). */
export function lateOutcome(err: unknown): Promise<LateOutcome> | null {
  const unanswered = unansweredOf(err);
  if (!unanswered?.late) return null;
  return unanswered.late.then((frame): LateOutcome => {
    if (frame === null) return { kind: 'none' };
    if (frame.status === 'success') return { kind: 'answered', result: frame.result };
    return { kind: 'refused', error: replyError(frame, 'Unknown error') };
  });
}

export function nonEmptyText(v: unknown): v is string {
  return typeof v === 'string' && v.length > 0;
}

// The message of an error reply, or the fall-back when it has none.
/** The server's own error reply to a request: it was received and refused, not lost. */
export class ReplyError extends Error {}

export function replyError(frame: ReplyFrame, fallback: string): Error {
  const message = frame.error?.message;
  return new ReplyError(nonEmptyText(message) ? message : fallback);
}

export class PendingRequests {
  private readonly waiting = new Map<string, Pending>();
  // Requests whose wait ran out, still listened for on their socket.
  private readonly late = new Map<string, { settle: (frame: ReplyFrame | null) => void; timer: ReturnType<typeof setTimeout> }>();
  // Bytes handed to each socket so far: less what it still holds, what has left.
  private readonly queued = new WeakMap<ServerSocket, number>();

  // Sends one request on the socket and waits for its reply frame. The time-out counts from when
  // the request has left: a large one (a statement of many thousand lines) can take long to write
  // out on a busy machine or a slow link, and that is not the server being late. While its bytes
  // keep leaving it waits on; when they stop leaving for the whole time-out it fails the same.
  send(
    ws: ServerSocket | null,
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
          const err = onTimeout();
          if (err instanceof UnansweredError && ws.readyState === WebSocket.OPEN) err.late = this.listenLate(id);
          reject(err);
        }, timeoutMs);
      };
      arm();
      this.watchLeaving(ws, id, pending, end, arm);
      if (command !== 'auth') AppLogger.debug(`[WSClient] Sent command: ${command} (id=${id})`);
    });
  }

  // Restarts the wait while the request's bytes are seen leaving, and once more when the last of
  // them is seen gone after an earlier look found it still there.
  private watchLeaving(ws: ServerSocket, id: string, pending: Pending, end: number, arm: () => void): void {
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

  private listenLate(id: string): LateReply {
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.endLate(id, null), LATE_REPLY_MS);
      this.late.set(id, { settle: resolve, timer });
    });
  }

  private endLate(id: string, frame: ReplyFrame | null): void {
    const entry = this.late.get(id);
    if (!entry) return;
    this.late.delete(id);
    clearTimeout(entry.timer);
    entry.settle(frame);
  }

  // Fails every waiting request with the text and forgets them; late replies can no longer come.
  rejectAll(text: string): void {
    const all = [...this.waiting.values()];
    this.waiting.clear();
    for (const p of all) {
      stopTimers(p);
      p.reject(new UnansweredError(text));
    }
    for (const id of [...this.late.keys()]) this.endLate(id, null);
  }

  // A frame too wide or too deep to build is never parsed: a reply to a waiting request fails it,
  // as one whose answer could not be read, anything else is dropped with one line.
  private refused(text: string): boolean {
    const scan = scanFrame(text);
    // Within the bounds even of a reply: whose frame it is need not be read.
    if (frameRefusal(scan, text.length, true) === null) return false;
    const id = scannedId(text, scan);
    const pending = id === null ? undefined : this.waiting.get(id);
    const why = frameRefusal(scan, text.length, id !== null && (pending !== undefined || this.late.has(id)));
    if (why === null) return false;
    if (id !== null && pending) {
      stopTimers(pending);
      this.waiting.delete(id);
      pending.reject(new UnansweredError(`Reply ${why}`));
    } else if (id !== null && this.late.has(id)) {
      this.endLate(id, null);
    }
    AppLogger.warn(`[WSClient] Dropped ${pending ? `reply (id=${id})` : 'message'} that ${why} (${scan.values} values in ${text.length} characters)`);
    return true;
  }

  // One frame from the current socket: a reply settles its request, else a push is dispatched.
  handleFrame(data: unknown): void {
    let frame: ReplyFrame;
    try {
      if (typeof data !== 'string') throw new TypeError('binary frame');
      if (this.refused(data)) return;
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
      if (this.late.has(id)) {
        AppLogger.info(`[WSClient] Late reply (id=${id})`);
        this.endLate(id, frame);
        return;
      }
    }
    if (nonEmptyText(frame.event)) {
      AppLogger.debug(`[WSClient] Received server event: ${frame.event}`);
      window.dispatchEvent(new CustomEvent(frame.event, { detail: frame.data ?? null }));
    }
  }
}
