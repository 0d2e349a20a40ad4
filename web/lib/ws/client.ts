// The pages' own WebSocket connection to the server: address discovery, commands matched to
// replies, reconnection after a loss, the signed-in user's session token, and the state that
// subscribers see.
import { AppLogger } from '../logger';

import { CANCELLED, CONNECT_TIMEOUT_MS, ClosedBeforeOpen, createConnection, detach, type Attempt, type AttemptHost } from './attempt';
import { NOT_CONNECTED, PendingRequests, UnansweredError, nonEmptyText, replyError } from './requests';
import { forgetStoredSession, storeSession, storedSessionFor } from './session';
import { hasScheme, normalizeWsUrl } from './urls';
import type { ServerSocket } from './socket';

import type { ConnectionState, StatusListener } from './types';

export type { ConnectionPhase, ConnectionState, StatusListener } from './types';

export const COMMAND_TIMEOUT_MS = 30000;
const UNREACHABLE = 'Could not connect: server unreachable on HTTPS or HTTP.';

export class WSClient {
  private ws: ServerSocket | null = null;
  private url: string | null = null;
  private readonly pendingRequests = new PendingRequests();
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
  private readonly host: AttemptHost = this.attemptHost();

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
    const address = input.trim();
    // An earlier socket and its timers never outlive a new connect.
    this.stopEverything(CANCELLED);
    const gen = ++this.generation;
    this.connectGeneration++;
    this.isDisposed = false;
    this.wasEverConnected = false;

    if (hasScheme(address)) {
      const url = normalizeWsUrl(address);
      this.settleOn(url);
      AppLogger.info(`[WSClient] Connecting to ${url}`);
      // connected is false here: any earlier socket was closed above.
      this.setStatus({ connected: false, url, error: null, state: 'connecting' });
      return createConnection(this.host, url, CONNECT_TIMEOUT_MS);
    }

    this.setStatus({ connected: false, error: 'Probing server...', state: 'connecting' });
    const abort = new AbortController();
    this.probeAbort = abort;
    for (const scheme of ['https', 'http']) {
      if (this.isDisposed || gen !== this.generation) throw new Error(CANCELLED);
      const probeUrl = `${scheme}://${address}/probe`;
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
        await createConnection(this.host, wsUrl, CONNECT_TIMEOUT_MS);
        return;
      } catch {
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
    this.sessionToken = storedSessionFor(url);
    this.reconnectAttempts = 0;
  }

  cancelConnect(): void {
    this.stop();
    this.pendingRequests.rejectAll(CANCELLED);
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

  // What a connection attempt reads and changes of this client.
  private attemptHost(): AttemptHost {
    const self = this;
    return {
      get socket() {
        return self.ws;
      },
      set socket(ws) {
        self.ws = ws;
      },
      get connectTimer() {
        return self.connectTimeoutTimer;
      },
      set connectTimer(t) {
        self.connectTimeoutTimer = t;
      },
      get unopened() {
        return self.attempt;
      },
      set unopened(a) {
        self.attempt = a;
      },
      get requests() {
        return self.pendingRequests;
      },
      get sessionToken() {
        return self.sessionToken;
      },
      get retriesLoss() {
        return !self.isDisposed && self.wasEverConnected;
      },
      get connectGeneration() {
        return self.connectGeneration;
      },
      // Only an accepted "auth" ends a run of attempts: one left unanswered on an open socket
      // counts as a failed attempt, and the wait before the next one keeps growing.
      authenticated: () => {
        this.wasEverConnected = true;
        this.reconnectAttempts = 0;
      },
      setStatus: (change) => this.setStatus(change),
      scheduleReconnect: () => this.scheduleReconnect(),
      closeConnection: () => this.closeConnection(),
    };
  }

  // ---- commands -----------------------------------------------------------------------

  async sendCommand(command: string, params: Record<string, unknown> = {}): Promise<unknown> {
    const frame = await this.pendingRequests.send(
      this.ws,
      command,
      params,
      COMMAND_TIMEOUT_MS,
      () => new UnansweredError(`Command '${command}' timed out after ${COMMAND_TIMEOUT_MS}ms`),
    );
    if (frame.status === 'success') return frame.result;
    throw replyError(frame, 'Unknown error');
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
      createConnection(this.host, this.url, CONNECT_TIMEOUT_MS).catch((err) => {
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
    if (!token) forgetStoredSession();
    else if (this.url) storeSession(token, this.url);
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

  private cleanupReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private cleanupConnectTimeout(): void {
    if (this.connectTimeoutTimer !== null) clearTimeout(this.connectTimeoutTimer);
    this.connectTimeoutTimer = null;
  }
}
