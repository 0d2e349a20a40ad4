// The two routes of the server API: WebSocket commands through the page client and native
// commands through the bridge. Both add client_id last, time the call and log it.
import { BRIDGE_WORD, invoke } from '../bridge';
import { AppLogger } from '../logger';
import { CLIENT_ID, isUnanswered, wsClient } from '../ws-client';

export type Params = Record<string, unknown>;

function withClientId(params: Params | undefined): Params {
  const { client_id: _dropped, ...rest } = params ?? {};
  return { ...rest, client_id: CLIENT_ID };
}

function elapsed(start: number): string {
  return (performance.now() - start).toFixed(2);
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export async function sendServerCommand<T = any>(command: string, params: Params = {}): Promise<T> {
  const full = withClientId(params);
  if (!wsClient.status.connected) {
    AppLogger.debug(`[WS] Not connected, waiting before sending: ${command}`);
    await wsClient.waitForConnection();
  }
  AppLogger.debug(`[WS] Sending command: ${command}`);
  const start = performance.now();
  try {
    const result = await wsClient.sendCommand(command, full);
    AppLogger.debug(`[WS] ${command} finished in ${elapsed(start)}ms`);
    return result as T;
  } catch (err) {
    // No answer is no failure: what became of the command is not known yet.
    if (isUnanswered(err)) AppLogger.warn(`[WS] ${command}: no answer after ${elapsed(start)}ms; outcome unknown`, err);
    else AppLogger.error(`[WS] ${command} failed after ${elapsed(start)}ms`, err);
    throw err;
  }
}

// The logged copy of native arguments: file contents show only as their size.
function loggedArgs(args: Params): Params {
  if (!('fileData' in args)) return args;
  const data = args.fileData;
  let shown: string;
  if (Array.isArray(data)) shown = `[${data.length} bytes]`;
  else if (data instanceof Uint8Array) shown = `[${data.byteLength} bytes]`;
  else shown = '[binary data]';
  return { ...args, fileData: shown };
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export async function invokeNative<T = any>(command: string, args?: Params): Promise<T> {
  const full = withClientId(args);
  AppLogger.debug(`[${BRIDGE_WORD}] Invoking ${command}`, loggedArgs(full));
  const start = performance.now();
  try {
    const answer = await invoke<T>(command, full);
    AppLogger.debug(`[${BRIDGE_WORD}] ${command} finished in ${elapsed(start)}ms`);
    return answer;
  } catch (err) {
    AppLogger.error(`[${BRIDGE_WORD}] ${command} failed after ${elapsed(start)}ms`, err);
    throw err;
  }
}
