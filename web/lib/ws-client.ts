// The pages' own WebSocket connection to the server: address discovery, "auth", commands
// matched to replies by id, pushes as window events, reconnection after a loss, and the
// signed-in user's session token.
import { invoke } from './bridge';
import { EVENTS, STORAGE_KEYS } from './constants';
import { AppLogger } from './logger';

export type ConnectionPhase = 'disconnected' | 'connecting' | 'connected' | 'reconnecting';

export interface ConnectionState {
  connected: boolean;
  url: string | null;
  error: string | null;
  state: ConnectionPhase;
}

export type StatusListener = (state: ConnectionState) => void;

interface AuthOutcome {
  authenticated: boolean;
  update: unknown;
  userResumed: boolean;
}

interface Pending {
  resolve: (frame: ReplyFrame) => void;
  reject: (err: unknown) => void;
  timer: ReturnType<typeof setTimeout>;
}

interface ReplyFrame {
  id?: unknown;
  status?: unknown;
  result?: unknown;
  error?: { message?: unknown } | null;
  event?: unknown;
  data?: unknown;
}

const CONNECT_TIMEOUT_MS = 8000;
const AUTH_TIMEOUT_MS = 10000;
const COMMAND_TIMEOUT_MS = 30000;
const UNREACHABLE = 'Could not connect: server unreachable on HTTPS or HTTP.';
const NOT_CONNECTED = 'Not connected to server';
const CANCELLED = 'Connection cancelled';

function randomId(): string {
  return crypto.randomUUID();
}

function makeClientId(): string {
  const c = typeof globalThis !== 'undefined' ? globalThis.crypto : undefined;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return Math.random().toString(36).slice(2, 15) + Math.random().toString(36).slice(2);
}

// The identity of this page load, sent as client_id with every ServerApi call.
export const CLIENT_ID: string = makeClientId();

// An error's text form: a text unchanged, an error object as "<kind>: <message>".
function textForm(e: unknown): string {
  return typeof e === 'string' ? e : String(e);
}

function nonEmptyText(v: unknown): v is string {
  return typeof v === 'string' && v.length > 0;
}

const SCHEME = /^(wss?|https?):\/\//i;

interface Attempt {
  fail: (err: unknown) => void;
}

// Marks the failure of an attempt whose socket closed before it opened.
class ClosedBeforeOpen extends Error {}

export class WSClient {
  private ws: WebSocket | null = null;
  private url: string | null = null;
  private pendingRequests = new Map<string, Pending>();
  private statusListeners = new Set<StatusListener>();
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private reconnectAttempts = 0;
  private readonly maxReconnectDelay = 30000;
  private isDisposed = false;
  private connectTimeoutTimer: ReturnType<typeof setTimeout> | null = null;
  private wasEverConnected = false;
  private sessionToken: string | null = null;
  private _status: ConnectionState = { connected: false, url: null, error: null, state: 'disconnected' };
  // An attempt whose socket has not opened yet; a stop or a new connect cancels it.
  private attempt: Attempt | null = null;
  // Bumped by every connect and stop, so a superseded connect cannot act on the new one.
  private generation = 0;
  // Bumped by every connect only.
  private connectGeneration = 0;
  // Ends a probe request under way when the connect is cancelled or replaced.
  private probeAbort: AbortController | null = null;

  get status(): ConnectionState {
    return { ...this._status };
  }

  get currentSessionToken(): string | null {
    return this.sessionToken;
  }

  subscribe(listener: StatusListener): () => void {
    this.statusListeners.add(listener);
    listener(this.status);
    return () => {
      this.statusListeners.delete(listener);
    };
  }

  private setStatus(change: Partial<ConnectionState>): void {
    this._status = { ...this._status, ...change };
    for (const l of [...this.statusListeners]) l(this._status);
  }

  // ---- connect ------------------------------------------------------------------------

  async connect(input: string): Promise<void> {
    // An earlier socket and its timers never outlive a new connect.
    this.stopEverything(CANCELLED);
    const gen = ++this.generation;
    this.connectGeneration++;
    this.isDisposed = false;
    this.wasEverConnected = false;

    if (SCHEME.test(input)) {
      const url = normalizeWsUrl(input);
      this.settleOn(url);
      AppLogger.info(`[WSClient] Connecting to ${url}`);
      // connected is false here: any earlier socket was closed above.
      this.setStatus({ connected: false, url, error: null, state: 'connecting' });
      return this.createConnection(url, CONNECT_TIMEOUT_MS);
    }

    this.setStatus({ connected: false, error: 'Probing server...', state: 'connecting' });
    const abort = new AbortController();
    this.probeAbort = abort;
    for (const scheme of ['https', 'http']) {
      if (this.isDisposed || gen !== this.generation) throw new Error(CANCELLED);
      const probeUrl = `${scheme}://${input}/probe`;
      try {
        AppLogger.info(`[WSClient] Probing via ${probeUrl}`);
        const res = await fetch(probeUrl, { signal: abort.signal });
        if (gen !== this.generation) throw new Error(CANCELLED);
        if (!res.ok) {
          AppLogger.info(`[WSClient] ${probeUrl} returned ${res.status}, trying next...`);
          continue;
        }
        const body = (await res.json()) as { ws_url?: unknown } | null;
        if (gen !== this.generation) throw new Error(CANCELLED);
        const wsUrl = body?.ws_url;
        if (!nonEmptyText(wsUrl)) {
          AppLogger.info(`[WSClient] ${probeUrl} missing ws_url, trying next...`);
          continue;
        }
        AppLogger.info(`[WSClient] Backend returned ${wsUrl}`);
        this.settleOn(wsUrl);
        this.setStatus({ url: wsUrl, error: null, state: 'connecting' });
        await this.createConnection(wsUrl, CONNECT_TIMEOUT_MS);
        return;
      } catch (err) {
        if (gen !== this.generation) throw new Error(CANCELLED);
        AppLogger.info(`[WSClient] ${scheme}:// failed, trying next...`);
      }
    }
    AppLogger.error(`[WSClient] ${UNREACHABLE}`);
    this.setStatus({ connected: false, state: 'disconnected', error: UNREACHABLE });
    throw new Error(UNREACHABLE);
  }

  private settleOn(url: string): void {
    this.url = url;
    this.adoptStoredSession(url);
    this.reconnectAttempts = 0;
  }

  cancelConnect(): void {
    this.stop();
    this.rejectAllPending(CANCELLED);
  }

  disconnect(): void {
    this.stop();
  }

  private stop(): void {
    this.generation++;
    this.isDisposed = true;
    this.wasEverConnected = false;
    this.stopEverything(CANCELLED);
    this.setStatus({ connected: false, state: 'disconnected' });
  }

  private stopEverything(reason: string): void {
    this.cleanupReconnect();
    this.cleanupConnectTimeout();
    this.closeConnection();
    this.probeAbort?.abort();
    this.probeAbort = null;
    const attempt = this.attempt;
    this.attempt = null;
    attempt?.fail(new Error(reason));
  }

  // ---- one connection attempt ---------------------------------------------------------

  private createConnection(url: string, timeoutMs = CONNECT_TIMEOUT_MS): Promise<void> {
    this.rejectAllPending('Connection reset');
    const connectGeneration = this.connectGeneration;
    return new Promise<void>((resolve, reject) => {
      let settled = false;
      let closedByPeer = false;
      const attempt: Attempt = {
        fail: (err) => {
          if (settled) return;
          settled = true;
          if (this.attempt === attempt) this.attempt = null;
          reject(err);
        },
      };
      const succeed = () => {
        if (settled) return;
        settled = true;
        resolve();
      };
      this.attempt = attempt;

      let ws: WebSocket;
      try {
        ws = new WebSocket(url);
      } catch (err) {
        AppLogger.error('[WSClient] Failed to create connection:', err);
        this.cleanupConnectTimeout();
        this.setStatus({ state: 'disconnected', error: `Connection failed: ${textForm(err)}` });
        if (!this.isDisposed && this.wasEverConnected) this.scheduleReconnect();
        attempt.fail(err);
        return;
      }
      this.ws = ws;

      this.connectTimeoutTimer = setTimeout(() => {
        this.connectTimeoutTimer = null;
        const text = `Connection timed out after ${timeoutMs / 1000}s — check the server URL and port`;
        AppLogger.warn(`[WSClient] ${text}`);
        detach(ws);
        try {
          ws.close();
        } catch {
          // closing a socket that never opened may throw; it is gone either way
        }
        if (this.ws === ws) this.ws = null;
        this.setStatus({ connected: false, state: 'disconnected', error: text });
        if (!this.isDisposed && this.wasEverConnected) this.scheduleReconnect();
        attempt.fail(new Error(text));
      }, timeoutMs);

      ws.onopen = () => {
        if (this.ws !== ws) return;
        this.cleanupConnectTimeout();
        if (this.attempt === attempt) this.attempt = null;
        AppLogger.info(`[WSClient] WebSocket connected to ${url}`);
        this.reconnectAttempts = 0;
        this.setStatus({ state: 'connected' });
        this.sendAuth().then(
          (auth) => {
            if (this.ws !== ws) return attempt.fail(new Error(CANCELLED));
            if (auth.authenticated) {
              this.wasEverConnected = true;
              AppLogger.info('[WSClient] Server connection fully established');
              this.setStatus({ connected: true });
              window.dispatchEvent(new CustomEvent(EVENTS.WS_RECONNECTED, { detail: { userResumed: auth.userResumed } }));
              if (auth.update !== null && auth.update !== undefined) {
                AppLogger.info('[WSClient] Server reports a pending app update');
                window.dispatchEvent(new CustomEvent(EVENTS.APP_UPDATE_AVAILABLE, { detail: auth.update }));
              }
              succeed();
              return;
            }
            const text = 'Authentication returned false';
            AppLogger.error(`[WSClient] ${text}`);
            this.setStatus({ connected: false, state: 'disconnected', error: text });
            this.closeConnection();
            attempt.fail(new Error(text));
          },
          (err) => {
            // A socket that closed meanwhile has already been handled by its close, and a
            // newer connect owns the state.
            if (closedByPeer || connectGeneration !== this.connectGeneration) return attempt.fail(err);
            AppLogger.error('[WSClient] Authentication failed:', err);
            this.setStatus({ connected: false, state: 'disconnected', error: `Authentication failed: ${textForm(err)}` });
            if (this.ws === ws) this.closeConnection();
            attempt.fail(err);
          },
        );
      };

      ws.onmessage = (ev: MessageEvent) => {
        if (this.ws === ws) this.handleFrame(ev.data);
      };

      ws.onerror = () => {
        // a close follows every error
      };

      ws.onclose = (ev: CloseEvent) => {
        if (this.ws !== ws) return;
        closedByPeer = true;
        const openedBefore = this.connectTimeoutTimer === null;
        this.cleanupConnectTimeout();
        AppLogger.info(`[WSClient] WebSocket closed (code=${ev.code})`);
        this.setStatus({ connected: false, state: 'disconnected' });
        this.ws = null;
        this.rejectAllPending('Connection closed');
        if (!this.isDisposed && this.wasEverConnected) this.scheduleReconnect();
        attempt.fail(openedBefore ? new Error('Connection closed') : new ClosedBeforeOpen('Connection closed'));
      };
    });
  }

  private async sendAuth(): Promise<AuthOutcome> {
    const params: Record<string, unknown> = { ...(await this.updaterIdentity()) };
    if (this.sessionToken) params.session_token = this.sessionToken;
    const frame = await this.request('auth', params, AUTH_TIMEOUT_MS, () => new Error('Auth timed out'));
    if (frame.status === 'success') {
      const r = (frame.result ?? {}) as Record<string, unknown>;
      return {
        authenticated: r.authenticated === true,
        update: r.update ?? null,
        userResumed: (r.user_resumed ?? false) === true,
      };
    }
    const message = frame.error?.message;
    throw new Error(nonEmptyText(message) ? message : 'Auth failed');
  }

  private async updaterIdentity(): Promise<{ app_version: unknown; platform: unknown }> {
    const info = await invoke<{ version: unknown; platform: unknown }>('get_updater_info');
    return { app_version: info.version, platform: info.platform };
  }

  // Sends one request on the current socket and waits for its reply frame.
  private request(command: string, params: Record<string, unknown>, timeoutMs: number, onTimeout: () => Error): Promise<ReplyFrame> {
    const ws = this.ws;
    if (!ws || ws.readyState !== WebSocket.OPEN) return Promise.reject(new Error(NOT_CONNECTED));
    const id = randomId();
    return new Promise<ReplyFrame>((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pendingRequests.delete(id);
        reject(onTimeout());
      }, timeoutMs);
      this.pendingRequests.set(id, { resolve, reject, timer });
      try {
        ws.send(JSON.stringify({ id, command, params }));
      } catch (err) {
        this.pendingRequests.delete(id);
        clearTimeout(timer);
        reject(err);
        return;
      }
      if (command !== 'auth') AppLogger.debug(`[WSClient] Sent command: ${command} (id=${id})`);
    });
  }

  async sendCommand(command: string, params: Record<string, unknown> = {}): Promise<unknown> {
    const frame = await this.request(command, params, COMMAND_TIMEOUT_MS, () => new Error(`Command '${command}' timed out after ${COMMAND_TIMEOUT_MS}ms`));
    if (frame.status === 'success') return frame.result;
    const message = frame.error?.message;
    throw new Error(nonEmptyText(message) ? message : 'Unknown error');
  }

  private handleFrame(data: unknown): void {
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
      const pending = this.pendingRequests.get(id);
      if (pending) {
        clearTimeout(pending.timer);
        this.pendingRequests.delete(id);
        pending.resolve(frame);
        return;
      }
    }
    if (nonEmptyText(frame.event)) {
      AppLogger.debug(`[WSClient] Received server event: ${frame.event}`);
      window.dispatchEvent(new CustomEvent(frame.event, { detail: frame.data ?? null }));
    }
  }

  // ---- reconnection -------------------------------------------------------------------

  private scheduleReconnect(): void {
    if (this.isDisposed || this.reconnectTimer !== null) return;
    this.reconnectAttempts += 1;
    const delay = Math.min(1000 * 2 ** Math.min(this.reconnectAttempts - 1, 5), this.maxReconnectDelay);
    AppLogger.info(`[WSClient] Reconnecting in ${delay}ms (attempt ${this.reconnectAttempts})`);
    this.setStatus({ state: 'reconnecting', error: `Reconnecting in ${Math.round(delay / 1000)}s...` });
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.isDisposed || !this.url) return;
      this.setStatus({ state: 'connecting' });
      this.createConnection(this.url, CONNECT_TIMEOUT_MS).catch((err) => {
        if (err instanceof ClosedBeforeOpen) return;
        if (err instanceof Error && err.message === CANCELLED) return;
        AppLogger.warn('[WSClient] Reconnection attempt failed:', err);
      });
    }, delay);
  }

  waitForConnection(timeoutMs = 10000): Promise<void> {
    if (this._status.connected) return Promise.resolve();
    if (this.isDisposed) return Promise.reject(new Error(NOT_CONNECTED));
    if (!this.wasEverConnected) {
      return Promise.reject(new Error(this._status.error ?? 'Not connected to server — check the server URL and that it is running'));
    }
    return new Promise<void>((resolve, reject) => {
      let unsubscribe: () => void = () => {};
      const timer = setTimeout(() => {
        unsubscribe();
        reject(new Error(`Server unreachable — still not connected after ${Math.round(timeoutMs / 1000)}s`));
      }, timeoutMs);
      unsubscribe = this.subscribe((s) => {
        if (s.connected) {
          clearTimeout(timer);
          queueMicrotask(() => unsubscribe());
          resolve();
        }
      });
    });
  }

  // ---- session token ------------------------------------------------------------------

  setSessionToken(token: string | null): void {
    this.sessionToken = token;
    try {
      if (token) {
        if (this.url) localStorage.setItem(STORAGE_KEYS.SESSION, JSON.stringify({ token, url: this.url }));
      } else {
        localStorage.removeItem(STORAGE_KEYS.SESSION);
      }
    } catch {
      // storage that is absent or refuses is passed over
    }
  }

  private adoptStoredSession(url: string): void {
    this.sessionToken = null;
    try {
      const text = localStorage.getItem(STORAGE_KEYS.SESSION);
      if (text === null) return;
      const stored = JSON.parse(text) as { token?: unknown; url?: unknown } | null;
      if (stored && typeof stored.token === 'string' && typeof stored.url === 'string' && stored.url === url) {
        this.sessionToken = stored.token;
      }
    } catch {
      // no stored session
    }
  }

  // ---- helpers ------------------------------------------------------------------------

  private closeConnection(): void {
    const ws = this.ws;
    this.ws = null;
    if (!ws) return;
    detach(ws);
    if (ws.readyState === WebSocket.OPEN || ws.readyState === WebSocket.CONNECTING) {
      try {
        ws.close();
      } catch {
        // already closing
      }
    }
  }

  private rejectAllPending(text: string): void {
    const all = [...this.pendingRequests.values()];
    this.pendingRequests.clear();
    for (const p of all) {
      clearTimeout(p.timer);
      p.reject(new Error(text));
    }
  }

  private cleanupReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private cleanupConnectTimeout(): void {
    if (this.connectTimeoutTimer !== null) clearTimeout(this.connectTimeoutTimer);
    this.connectTimeoutTimer = null;
  }
}

function detach(ws: WebSocket): void {
  ws.onopen = null;
  ws.onmessage = null;
  ws.onerror = null;
  ws.onclose = null;
}

// The one client of this page load.
export const wsClient = new WSClient();

// ---- address helpers ------------------------------------------------------------------

// The WebSocket address for a typed address.
export function normalizeWsUrl(input: string): string {
  let url = input.trim();
  if (url === '') return '';
  // Schemes are recognised in any case.
  const m = /^(https?|wss?):\/\//i.exec(url);
  if (m) {
    const scheme = m[1].toLowerCase();
    const rest = url.slice(m[0].length);
    url = (scheme === 'http' ? 'ws://' : scheme === 'https' ? 'wss://' : `${scheme}://`) + rest;
  } else {
    url = `ws://${url}`;
  }
  if (url.endsWith('/ws')) return url;
  if (url.endsWith('/')) return `${url}ws`;
  return `${url}/ws`;
}

// The HTTP base of an address: the scheme prefix swapped and a final "/ws" cut off.
export function httpBaseFromWsUrl(url: string): string {
  let base = url;
  if (base.startsWith('ws://')) base = `http://${base.slice(5)}`;
  else if (base.startsWith('wss://')) base = `https://${base.slice(6)}`;
  return base.endsWith('/ws') ? base.slice(0, -3) : base;
}

export function getServerHttpBaseUrl(): string | null {
  const url = wsClient.status.url;
  return url === null ? null : httpBaseFromWsUrl(url);
}

export function getMobileServerUrl(): string {
  return getServerHttpBaseUrl() ?? window.location.origin;
}

export function generateMobileUploadUrl(base: string, sessionId: string): string {
  return `${base}/m-upload.html?sessionId=${sessionId}`;
}
