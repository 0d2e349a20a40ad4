// One connection attempt: open the socket within its time-out, then "auth" on it. The client
// hands in the parts of its state that an attempt reads and changes.
import { invoke } from '../bridge';
import { EVENTS } from '../constants';
import { AppLogger } from '../logger';

import type { ConnectionState } from './types';
import { replyError, type PendingRequests } from './requests';
import { openSocket, type ServerSocket } from './socket';

export const CONNECT_TIMEOUT_MS = 8000;
const AUTH_TIMEOUT_MS = 10000;
export const CANCELLED = 'Connection cancelled';

// An attempt whose socket has not opened yet; a stop or a new connect fails it.
export interface Attempt {
  fail: (err: unknown) => void;
}

// Marks the failure of an attempt whose socket closed before it opened.
export class ClosedBeforeOpen extends Error {}

// An "auth" the server never answered: a lost connection, not a refusal.
class AuthUnanswered extends Error {}

export interface AttemptHost {
  socket: ServerSocket | null;
  connectTimer: ReturnType<typeof setTimeout> | null;
  unopened: Attempt | null;
  readonly requests: PendingRequests;
  readonly sessionToken: string | null;
  // A loss is retried only when the client is not stopped and was connected since its connect.
  readonly retriesLoss: boolean;
  // Changes with every connect, so a superseded attempt leaves the state alone.
  readonly connectGeneration: number;
  authenticated(): void;
  setStatus(change: Partial<ConnectionState>): void;
  scheduleReconnect(): void;
  closeConnection(): void;
}

interface AuthOutcome {
  authenticated: boolean;
  update: unknown;
  userResumed: boolean;
}

// An error's text form: a text unchanged, an error object as "<kind>: <message>".
export function textForm(e: unknown): string {
  return typeof e === 'string' ? e : String(e);
}

export function detach(ws: ServerSocket): void {
  ws.onopen = null;
  ws.onmessage = null;
  ws.onerror = null;
  ws.onclose = null;
}

function clearConnectTimer(host: AttemptHost): void {
  if (host.connectTimer !== null) clearTimeout(host.connectTimer);
  host.connectTimer = null;
}

async function updaterIdentity(): Promise<{ app_version: unknown; platform: unknown }> {
  const info = await invoke<{ version: unknown; platform: unknown }>('get_updater_info');
  return { app_version: info.version, platform: info.platform };
}

// "auth" on the attempt's own socket; one stopped or replaced meanwhile sends nothing.
async function sendAuth(host: AttemptHost, ws: ServerSocket): Promise<AuthOutcome> {
  const params: Record<string, unknown> = { ...(await updaterIdentity()) };
  if (host.socket !== ws) throw new Error(CANCELLED);
  if (host.sessionToken) params.session_token = host.sessionToken;
  const frame = await host.requests.send(ws, 'auth', params, AUTH_TIMEOUT_MS, () => new AuthUnanswered('Auth timed out'));
  if (frame.status === 'success') {
    const r = (frame.result ?? {}) as Record<string, unknown>;
    return {
      authenticated: r.authenticated === true,
      update: r.update ?? null,
      userResumed: (r.user_resumed ?? false) === true,
    };
  }
  throw replyError(frame, 'Auth failed');
}

export function createConnection(host: AttemptHost, url: string, timeoutMs = CONNECT_TIMEOUT_MS): Promise<void> {
  host.requests.rejectAll('Connection reset');
  const connectGeneration = host.connectGeneration;
  return new Promise<void>((resolve, reject) => {
    let settled = false;
    let closedByPeer = false;
    const attempt: Attempt = {
      fail: (err) => {
        if (settled) return;
        settled = true;
        if (host.unopened === attempt) host.unopened = null;
        reject(err);
      },
    };
    const succeed = () => {
      if (settled) return;
      settled = true;
      resolve();
    };
    host.unopened = attempt;

    let ws: ServerSocket;
    try {
      ws = openSocket(url);
    } catch (err) {
      AppLogger.error('[WSClient] Failed to create connection:', err);
      clearConnectTimer(host);
      host.setStatus({ state: 'disconnected', error: `Connection failed: ${textForm(err)}` });
      if (host.retriesLoss) host.scheduleReconnect();
      attempt.fail(err);
      return;
    }
    host.socket = ws;

    host.connectTimer = setTimeout(() => {
      host.connectTimer = null;
      const text = `Connection timed out after ${timeoutMs / 1000}s — check the server URL and port`;
      AppLogger.warn(`[WSClient] ${text}`);
      detach(ws);
      try {
        ws.close();
      } catch {
        // closing a socket that never opened may throw; it is gone either way
      }
      if (host.socket === ws) host.socket = null;
      host.setStatus({ connected: false, state: 'disconnected', error: text });
      if (host.retriesLoss) host.scheduleReconnect();
      attempt.fail(new Error(text));
    }, timeoutMs);

    ws.onopen = () => {
      if (host.socket !== ws) return;
      clearConnectTimer(host);
      if (host.unopened === attempt) host.unopened = null;
      AppLogger.info(`[WSClient] WebSocket connected to ${url}`);
      host.setStatus({ state: 'connected' });
      sendAuth(host, ws).then(
        (auth) => {
          if (host.socket !== ws) return attempt.fail(new Error(CANCELLED));
          if (auth.authenticated) {
            host.authenticated();
            AppLogger.info('[WSClient] Server connection fully established');
            host.setStatus({ connected: true });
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
          host.setStatus({ connected: false, state: 'disconnected', error: text });
          host.closeConnection();
          attempt.fail(new Error(text));
        },
        (failure) => {
          // A socket stopped or replaced while "auth" was under way was cancelled, whatever
          // the request then failed with.
          const err = host.socket !== ws && !closedByPeer ? new Error(CANCELLED) : failure;
          // A socket that closed meanwhile has already been handled by its close, and a
          // newer connect owns the state.
          if (closedByPeer || connectGeneration !== host.connectGeneration) return attempt.fail(err);
          AppLogger.error('[WSClient] Authentication failed:', err);
          host.setStatus({ connected: false, state: 'disconnected', error: `Authentication failed: ${textForm(err)}` });
          if (host.socket === ws) host.closeConnection();
          // A refused "auth" ends retrying; one left unanswered is tried again like any loss.
          if (err instanceof AuthUnanswered && host.retriesLoss) host.scheduleReconnect();
          attempt.fail(err);
        },
      );
    };

    ws.onmessage = (ev: MessageEvent) => {
      if (host.socket === ws) host.requests.handleFrame(ev.data);
    };

    ws.onerror = () => {
      // a close follows every error
    };

    ws.onclose = (ev: CloseEvent) => {
      if (host.socket !== ws) return;
      closedByPeer = true;
      const openedBefore = host.connectTimer === null;
      clearConnectTimer(host);
      AppLogger.info(`[WSClient] WebSocket closed (code=${ev.code})`);
      host.setStatus({ connected: false, state: 'disconnected' });
      host.socket = null;
      host.requests.rejectAll('Connection closed');
      if (host.retriesLoss) host.scheduleReconnect();
      attempt.fail(openedBefore ? new Error('Connection closed') : new ClosedBeforeOpen('Connection closed'));
    };
  });
}
