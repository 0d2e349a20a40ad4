// The page's server socket. Where the page can start workers the socket lives in one (see
// socket-relay.ts) and a stand-in with the socket's own face is used here, so the page's thread
// never writes a large request into the socket itself. Without workers, or once the worker has
// failed, it is a socket of the page's own.
import { AppLogger } from '../logger';

import type { FromRelay, ToRelay } from './socket-relay';

/** What the connection uses of a socket; a browser WebSocket is one. */
export interface ServerSocket {
  readonly readyState: number;
  // Bytes handed to the socket that have not gone out yet.
  readonly bufferedAmount: number;
  send(data: string): void;
  close(code?: number, reason?: string): void;
  onopen: ((ev: Event) => void) | null;
  onmessage: ((ev: MessageEvent) => void) | null;
  onerror: ((ev: Event) => void) | null;
  onclose: ((ev: CloseEvent) => void) | null;
}

// The one worker of this page load and the stand-ins of the sockets it holds.
class RelayHost {
  readonly sockets = new Map<number, RelayedSocket>();
  readonly worker: Worker;
  failed = false;
  private nextId = 1;

  constructor(readonly made: typeof Worker) {
    this.worker = new Worker(new URL('./socket.worker.ts', import.meta.url), { type: 'module', name: 'server-socket' });
    this.worker.onmessage = (e: MessageEvent<FromRelay>) => {
      if (!this.failed) this.sockets.get(e.data.id)?.receive(e.data);
    };
    this.worker.onerror = (e: ErrorEvent) => {
      e.preventDefault();
      this.fail(e.message);
    };
  }

  add(socket: RelayedSocket): number {
    const id = this.nextId++;
    this.sockets.set(id, socket);
    return id;
  }

  post(m: ToRelay): void {
    this.worker.postMessage(m);
  }

  // A worker that failed (it did not load, or threw) takes its open sockets with it: each is lost,
  // as a dropped connection is. One still opening opens on the page instead, and later sockets are
  // the page's own.
  private fail(why: string): void {
    if (this.failed) return;
    this.failed = true;
    AppLogger.error(`[WSClient] The socket worker failed (${why || 'no reason given'}); sockets are opened on the page from now on`);
    this.worker.terminate();
    for (const [id, socket] of [...this.sockets]) {
      if (socket.readyState === WebSocket.CONNECTING) {
        socket.moveToPage();
        continue;
      }
      socket.receive({ id, type: 'error' });
      socket.receive({ id, type: 'close', code: 1006, reason: '', wasClean: false });
    }
  }
}

// A text's length in UTF-8 as a socket sends it (a lone surrogate as U+FFFD), counted without
// writing it out: encoding a request of megabytes would cost the page's thread the time that
// handing it to the worker saves.
export function utf8Length(text: string): number {
  let n = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) continue;
    if (c < 0x800) n += 1;
    else if (c >= 0xd800 && c <= 0xdbff && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      // a pair: two units, four bytes
      n += 2;
      i++;
    } else n += 2;
  }
  return n;
}

// The address as a browser's WebSocket takes it, refused where it refuses one.
function socketUrl(url: string): string {
  let parsed: URL;
  try {
    parsed = new URL(url, document.baseURI);
  } catch {
    throw new SyntaxError(`The URL '${url}' is invalid.`);
  }
  if (parsed.protocol === 'http:') parsed.protocol = 'ws:';
  else if (parsed.protocol === 'https:') parsed.protocol = 'wss:';
  if (parsed.protocol !== 'ws:' && parsed.protocol !== 'wss:') {
    throw new SyntaxError(`The URL's scheme must be either 'http', 'https', 'ws', or 'wss'. '${parsed.protocol}' is not allowed.`);
  }
  if (parsed.hash !== '') throw new SyntaxError(`The URL contains a fragment identifier ('${parsed.hash}').`);
  return parsed.href;
}

class RelayedSocket implements ServerSocket {
  readyState: number = WebSocket.CONNECTING;
  onopen: ((ev: Event) => void) | null = null;
  onmessage: ((ev: MessageEvent) => void) | null = null;
  onerror: ((ev: Event) => void) | null = null;
  onclose: ((ev: CloseEvent) => void) | null = null;
  private readonly id: number;
  private readonly href: string;
  // The page's own socket, once the worker failed before this one opened.
  private own: WebSocket | null = null;
  // Bytes handed to the worker, those it has taken, and those of them it still holds.
  private posted = 0;
  private acked = 0;
  private held = 0;

  constructor(
    private readonly host: RelayHost,
    url: string,
  ) {
    this.href = socketUrl(url);
    this.id = host.add(this);
    host.post({ op: 'open', id: this.id, url: this.href });
  }

  get bufferedAmount(): number {
    return this.own ? this.own.bufferedAmount : this.posted - this.acked + this.held;
  }

  moveToPage(): void {
    const own = new WebSocket(this.href);
    this.own = own;
    own.onopen = () => this.receive({ id: this.id, type: 'open' });
    own.onmessage = (ev) => this.receive({ id: this.id, type: 'message', data: ev.data });
    own.onerror = () => this.receive({ id: this.id, type: 'error' });
    own.onclose = (ev) => this.receive({ id: this.id, type: 'close', code: ev.code, reason: ev.reason, wasClean: ev.wasClean });
  }

  send(data: string): void {
    if (this.readyState === WebSocket.CONNECTING) throw new DOMException('Still in CONNECTING state.', 'InvalidStateError');
    if (this.readyState !== WebSocket.OPEN) return;
    if (this.own) return this.own.send(data);
    const bytes = utf8Length(data);
    this.posted += bytes;
    this.host.post({ op: 'send', id: this.id, text: data, bytes });
  }

  close(code?: number, reason?: string): void {
    if (code !== undefined && code !== 1000 && (code < 3000 || code > 4999)) {
      throw new DOMException(`The close code must be either 1000, or between 3000 and 4999. ${code} is neither.`, 'InvalidAccessError');
    }
    if (reason !== undefined && utf8Length(reason) > 123) {
      throw new DOMException('The close reason must not be greater than 123 UTF-8 bytes.', 'SyntaxError');
    }
    if (this.readyState >= WebSocket.CLOSING) return;
    this.readyState = WebSocket.CLOSING;
    if (this.own) this.own.close(code, reason);
    else this.host.post({ op: 'close', id: this.id, code, reason });
  }

  receive(m: FromRelay): void {
    if (this.readyState === WebSocket.CLOSED) return;
    switch (m.type) {
      case 'open':
        if (this.readyState !== WebSocket.CONNECTING) return;
        this.readyState = WebSocket.OPEN;
        this.onopen?.(new Event('open'));
        return;
      case 'message':
        this.onmessage?.(new MessageEvent('message', { data: m.data }));
        return;
      case 'error':
        this.onerror?.(new Event('error'));
        return;
      case 'buffered':
        this.acked = m.acked;
        this.held = m.buffered;
        return;
      case 'close':
        this.readyState = WebSocket.CLOSED;
        this.host.sockets.delete(m.id);
        this.onclose?.(new CloseEvent('close', { code: m.code, reason: m.reason, wasClean: m.wasClean }));
        return;
    }
  }
}

let host: RelayHost | null = null;
// A worker class that could not start one: not tried again.
let unusable: typeof Worker | null = null;

/** A socket to the server at `url`: in the socket worker where there is one, else the page's own. */
export function openSocket(url: string): ServerSocket {
  if (typeof Worker === 'function' && Worker !== unusable && host?.made !== Worker) {
    try {
      host = new RelayHost(Worker);
    } catch (err) {
      AppLogger.error('[WSClient] The socket worker could not be started:', err);
      unusable = Worker;
      host = null;
    }
  }
  if (host === null || host.failed) return new WebSocket(url);
  return new RelayedSocket(host, url);
}
