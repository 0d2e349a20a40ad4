// The worker's half of the page's server sockets: each socket lives here, and its events go to
// the page as messages. Writing a request into a socket costs the thread that writes it the time
// to take in every byte (a statement of 20,000 lines: over a tenth of a second), and here that
// thread is not the page's.

export type ToRelay =
  | { op: 'open'; id: number; url: string }
  // A request's text and its length in UTF-8, the unit a socket counts what it holds in.
  | { op: 'send'; id: number; text: string; bytes: number }
  | { op: 'close'; id: number; code?: number; reason?: string };

export type FromRelay =
  | { id: number; type: 'open' }
  | { id: number; type: 'message'; data: unknown }
  | { id: number; type: 'error' }
  | { id: number; type: 'close'; code: number; reason: string; wasClean: boolean }
  // `acked`: the bytes taken from the page so far; `buffered`: those of them not yet gone out.
  | { id: number; type: 'buffered'; acked: number; buffered: number };

// How often a socket still writing out says how much it holds.
export const BUFFERED_POLL_MS = 50;

interface Held {
  ws: WebSocket;
  acked: number;
  poll: ReturnType<typeof setTimeout> | null;
}

/** The relay's handler of the page's messages; `post` carries each event back. */
export function serveSockets(post: (m: FromRelay) => void): (m: ToRelay) => void {
  const sockets = new Map<number, Held>();

  const report = (id: number, held: Held) => {
    const buffered = held.ws.bufferedAmount;
    post({ id, type: 'buffered', acked: held.acked, buffered });
    if (held.poll !== null) clearTimeout(held.poll);
    held.poll = buffered > 0 && sockets.get(id) === held ? setTimeout(() => report(id, held), BUFFERED_POLL_MS) : null;
  };

  const open = (id: number, url: string) => {
    let ws: WebSocket;
    try {
      ws = new WebSocket(url);
    } catch {
      // The page checked the address; a socket that still cannot be made is a lost one.
      post({ id, type: 'error' });
      post({ id, type: 'close', code: 1006, reason: '', wasClean: false });
      return;
    }
    const held: Held = { ws, acked: 0, poll: null };
    sockets.set(id, held);
    ws.onopen = () => post({ id, type: 'open' });
    ws.onmessage = (ev: MessageEvent) => post({ id, type: 'message', data: ev.data });
    ws.onerror = () => post({ id, type: 'error' });
    ws.onclose = (ev: CloseEvent) => {
      sockets.delete(id);
      if (held.poll !== null) clearTimeout(held.poll);
      post({ id, type: 'close', code: ev.code, reason: ev.reason, wasClean: ev.wasClean });
    };
  };

  return (m) => {
    if (m.op === 'open') return open(m.id, m.url);
    const held = sockets.get(m.id);
    if (!held) return;
    if (m.op === 'send') {
      held.acked += m.bytes;
      try {
        held.ws.send(m.text);
      } catch {
        // not open here although open on the page: its close is on its way there
      }
      report(m.id, held);
      return;
    }
    try {
      held.ws.close(m.code, m.reason);
    } catch {
      // the page checked the code and reason; a socket already closing closes anyway
    }
  };
}
