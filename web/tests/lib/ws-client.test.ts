import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import type { TestServer } from '../../../tests/server/server.mjs';
import { STORAGE_KEYS } from '../../lib/constants';
import {
  type ConnectionState,
  WSClient,
  generateMobileUploadUrl,
  isUnanswered,
  httpBaseFromWsUrl,
  lateOutcome,
  normalizeWsUrl,
} from '../../lib/ws-client';
import { type FakeBridge, errorMessage, installBridge, settle, startServer, tick, until } from './helpers';

const FAKE: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout'] };

let server: TestServer;
let bridge: FakeBridge;
const clients: WSClient[] = [];

function client(): WSClient {
  const c = new WSClient();
  clients.push(c);
  return c;
}

function hostPort(s: TestServer): string {
  return `127.0.0.1:${s.port}`;
}

function watchEvents(name: string): unknown[] {
  const seen: unknown[] = [];
  window.addEventListener(name, (e) => seen.push((e as CustomEvent).detail));
  return seen;
}

beforeAll(() => {
  bridge = installBridge();
});

beforeEach(async () => {
  bridge.calls.length = 0;
  localStorage.clear();
  server = await startServer({ seed: true });
});

afterEach(async () => {
  vi.useRealTimers();
  for (const c of clients.splice(0)) c.disconnect();
  await server.close();
});

describe('address helpers', () => {
  it.each([
    ['host with port', 'host:2577', 'ws://host:2577/ws'],
    ['blanks trimmed', '  host:2577  ', 'ws://host:2577/ws'],
    ['empty', '', ''],
    ['blank', '   ', ''],
    ['http becomes ws', 'http://host:2577', 'ws://host:2577/ws'],
    ['https becomes wss', 'https://host', 'wss://host/ws'],
    ['http with a path keeps it', 'http://host/api', 'ws://host/api/ws'],
    ['ending in /ws stays', 'ws://host:2577/ws', 'ws://host:2577/ws'],
    ['ending in / gets ws', 'wss://host/', 'wss://host/ws'],
    ['scheme in capitals', 'HTTPS://Host:1', 'wss://Host:1/ws'],
  ])('normalizeWsUrl: %s', (_name, input, want) => {
    expect(normalizeWsUrl(input)).toBe(want);
  });

  it.each([
    ['ws with /ws', 'ws://host:2577/ws', 'http://host:2577'],
    ['wss with /ws', 'wss://host/ws', 'https://host'],
    ['/ws/ at the end stays', 'ws://host/ws/', 'http://host/ws/'],
    ['/ws inside the path stays', 'ws://host/ws/api', 'http://host/ws/api'],
    ['host beginning with ws stays whole', 'ws://wshost/ws', 'http://wshost'],
    ['scheme in capitals', 'WS://h/ws', 'http://h'],
    ['secure scheme in capitals', 'WSS://h:8443/ws', 'https://h:8443'],
    ['a host named ws keeps its name', 'ws://ws', 'http://ws'],
    ['a host named ws with a port', 'wss://ws:2577', 'https://ws:2577'],
    ['a host named ws with /ws', 'ws://ws/ws', 'http://ws'],
    ['/ws as the last of several segments', 'ws://h/api/ws', 'http://h/api'],
    ['a last segment merely ending in ws stays', 'ws://h/news', 'http://h/news'],
  ])('HTTP base: %s', (_name, input, want) => {
    expect(httpBaseFromWsUrl(input)).toBe(want);
  });

  it('mobile upload address joins without escaping', () => {
    expect(generateMobileUploadUrl('http://h/', 'a b')).toBe('http://h//m-upload.html?sessionId=a b');
  });
});

describe('connect', () => {
  it('an address with a scheme is never probed and "auth" carries version and platform', async () => {
    const c = client();
    const reconnected = watchEvents('WS_RECONNECTED');
    await c.connect(`http://${hostPort(server)}`);
    expect(c.status).toEqual({ connected: true, url: server.wsUrl, error: null, state: 'connected' });
    expect(server.httpLog.filter((r) => r.path === '/probe')).toEqual([]);
    const [auth] = server.received({ command: 'auth' });
    expect(auth.raw).toMatch(/^\{"id":"[0-9a-f-]{36}","command":"auth","params":\{"app_version":"3\.2\.8","platform":"linux"\}\}$/);
    expect(reconnected.at(-1)).toEqual({ userResumed: false });
  });

  it.each([
    ['surrounding blanks', (a: string) => `  ${a}  `],
    ['a scheme in capitals', (a: string) => a.replace('ws://', 'WS://')],
    ['a mixed-case http scheme with blanks', (a: string) => ` ${a.replace('ws://', 'HtTp://').replace(/\/ws$/, '')}\t`],
  ])('an address with %s connects directly, never probed', async (_name, shape) => {
    const c = client();
    await c.connect(shape(server.wsUrl));
    expect(c.status).toMatchObject({ connected: true, url: server.wsUrl, state: 'connected' });
    expect(server.httpLog.filter((r) => r.path === '/probe')).toEqual([]);
  });

  it('a bare host given with blanks is probed without them', async () => {
    server.probeMode = { status: 200, body: JSON.stringify({ ws_url: server.wsUrl }) };
    const c = client();
    await c.connect(`  ${hostPort(server)} `);
    expect(c.status.url).toBe(server.wsUrl);
    expect(bridge.logLines('info')).toContain(`[WSClient] Probing via https://${hostPort(server)}/probe`);
  });

  it('a bare host probes https first, then http, and uses ws_url unchanged', async () => {
    server.probeMode = { status: 200, body: JSON.stringify({ ws_url: `ws://127.0.0.1:${server.port}/ws?x=1` }) };
    const c = client();
    await c.connect(hostPort(server));
    expect(c.status.url).toBe(`ws://127.0.0.1:${server.port}/ws?x=1`);
    const lines = bridge.logLines('info').filter((l) => l.includes('Prob') || l.includes('failed, trying') || l.includes('Backend'));
    expect(lines).toEqual([
      `[WSClient] Probing via https://${hostPort(server)}/probe`,
      '[WSClient] https:// failed, trying next...',
      `[WSClient] Probing via http://${hostPort(server)}/probe`,
      `[WSClient] Backend returned ws://127.0.0.1:${server.port}/ws?x=1`,
    ]);
  });

  it.each([
    ['a status outside 2xx', { status: 500, body: '{}' }, 'returned 500, trying next...'],
    ['a body that is not JSON', { status: 200, body: '<html>' }, 'http:// failed, trying next...'],
    ['an empty answer', { status: 200, body: '' }, 'http:// failed, trying next...'],
    ['an empty ws_url', { status: 200, body: '{"ws_url":""}' }, 'missing ws_url, trying next...'],
    ['a JSON null', { status: 200, body: 'null' }, 'missing ws_url, trying next...'],
    ['a closed connection', { destroy: true }, 'http:// failed, trying next...'],
  ])('a probe answering %s ends in "Could not connect"', async (_name, mode, line) => {
    server.probeMode = mode;
    const c = client();
    const r = settle(c.connect(hostPort(server)));
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Could not connect: server unreachable on HTTPS or HTTP.');
    expect(c.status).toMatchObject({ connected: false, state: 'disconnected', error: 'Could not connect: server unreachable on HTTPS or HTTP.' });
    expect(bridge.logLines('info').some((l) => l.endsWith(line))).toBe(true);
    expect(bridge.logLines('error')).toContain('[WSClient] Could not connect: server unreachable on HTTPS or HTTP.');
  });

  it('a probe that never answers is ended by cancelConnect with "Connection cancelled"', async () => {
    server.probeMode = { hang: true };
    const c = client();
    const r = settle(c.connect(hostPort(server)));
    await until(() => server.httpLog.some((h) => h.path === '/probe'));
    expect(c.status.error).toBe('Probing server...');
    c.cancelConnect();
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Connection cancelled');
  });

  it('a refused first connection fails with "Connection closed" and is not retried', async () => {
    vi.useFakeTimers(FAKE);
    server.upgradeMode = 'refuse';
    const c = client();
    const r = settle(c.connect(server.wsUrl));
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Connection closed');
    // Long past any reconnection delay.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(c.status.state).toBe('disconnected');
    expect(bridge.logLines('info').some((l) => l.includes('Reconnecting'))).toBe(false);
  });

  it('times out after 8 s with the em-dash text', async () => {
    vi.useFakeTimers(FAKE);
    server.upgradeMode = 'hang';
    const c = client();
    const r = settle(c.connect(server.wsUrl));
    await vi.advanceTimersByTimeAsync(7999);
    expect(r.done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await until(r.done);
    const text = 'Connection timed out after 8s \u2014 check the server URL and port';
    expect(errorMessage(r.error())).toBe(text);
    expect(c.status).toMatchObject({ connected: false, state: 'disconnected', error: text });
    expect(bridge.logLines('warn')).toContain(`[WSClient] ${text}`);
  });

  it('a socket that cannot be created fails with its own error', async () => {
    const c = client();
    const r = settle(c.connect('ws://exa mple/ws'));
    await until(r.done);
    expect(r.error()).toBeInstanceOf(Error);
    expect(c.status.error).toMatch(/^Connection failed: \w*Error: /);
  });

  it('connect closes the earlier socket before it opens a new one', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    await c.connect(server.wsUrl);
    await until(() => server.connections().length === 1);
    expect(c.status.connected).toBe(true);
  });

  it.each<[string, () => Promise<() => void>]>([
    [
      'while the updater identity is asked',
      async () => {
        let answer!: (v: unknown) => void;
        bridge.answers.set('get_updater_info', () => new Promise((r) => (answer = r)));
        await until(() => bridge.calls.some((x) => x.cmd === 'get_updater_info'));
        return () => answer({ version: '3.2.8', platform: 'linux', silentUpdate: false });
      },
    ],
    [
      'while the "auth" reply is awaited',
      async () => {
        await until(() => server.received({ command: 'auth' }).length === 1);
        return () => {};
      },
    ],
  ])('cancelConnect %s fails connect with "Connection cancelled"', async (_name, arrange) => {
    const saved = bridge.answers.get('get_updater_info')!;
    server.script('auth', { noReply: true });
    try {
      const c = client();
      const r = settle(c.connect(server.wsUrl));
      const release = await arrange();
      c.cancelConnect();
      release();
      await until(r.done);
      expect(errorMessage(r.error())).toBe('Connection cancelled');
      expect(c.status).toMatchObject({ connected: false, state: 'disconnected' });
    } finally {
      bridge.answers.set('get_updater_info', saved);
    }
  });

  it('a connect made while the earlier one asks the updater identity gets the only "auth"', async () => {
    const saved = bridge.answers.get('get_updater_info')!;
    let answer!: (v: unknown) => void;
    bridge.answers.set('get_updater_info', () => new Promise((r) => (answer = r)));
    try {
      const c = client();
      const first = settle(c.connect(server.wsUrl));
      await until(() => bridge.calls.some((x) => x.cmd === 'get_updater_info'));
      const release = answer;
      bridge.answers.set('get_updater_info', saved);
      await c.connect(server.wsUrl);
      release({ version: '3.2.8', platform: 'linux', silentUpdate: false });
      await until(first.done);
      // A command answered on the live socket: the server has whatever the client sent before it.
      expect(await c.sendCommand('check_admin', {})).toBe(true);
      expect(errorMessage(first.error())).toBe('Connection cancelled');
      expect(server.received({ command: 'auth' })).toHaveLength(1);
      expect(c.status).toMatchObject({ connected: true, state: 'connected' });
    } finally {
      bridge.answers.set('get_updater_info', saved);
    }
  });

  it('a connect cancelled before its socket opens fails with "Connection cancelled"', async () => {
    server.upgradeMode = 'hang';
    const c = client();
    const r = settle(c.connect(server.wsUrl));
    await tick();
    c.disconnect();
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Connection cancelled');
  });
});

describe('auth', () => {
  it.each([
    ['an error reply', { error: { code: 1, message: 'version too old' } }, 'version too old'],
    ['an error reply without a message', { status: 'error' }, 'Auth failed'],
    ['a status other than "success"', { status: 'Success', error: { code: 1, message: 'no' } }, 'no'],
  ])('refused by %s', async (_name, reply, message) => {
    server.script('auth', reply);
    const c = client();
    const r = settle(c.connect(server.wsUrl));
    await until(r.done);
    expect(errorMessage(r.error())).toBe(message);
    expect(c.status).toMatchObject({ connected: false, state: 'disconnected', error: `Authentication failed: Error: ${message}` });
    await until(() => server.connections().length === 0);
  });

  it('answered not authenticated', async () => {
    server.script('auth', { result: { authenticated: false } });
    const c = client();
    const r = settle(c.connect(server.wsUrl));
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Authentication returned false');
    expect(c.status.error).toBe('Authentication returned false');
  });

  it('times out after 10 s', async () => {
    vi.useFakeTimers(FAKE);
    server.script('auth', { noReply: true });
    const c = client();
    const r = settle(c.connect(server.wsUrl));
    await until(() => server.received({ command: 'auth' }).length === 1);
    await vi.advanceTimersByTimeAsync(9999);
    expect(r.done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Auth timed out');
    expect(c.status.error).toBe('Authentication failed: Error: Auth timed out');
  });

  it('fails with the native text when get_updater_info fails', async () => {
    const saved = bridge.answers.get('get_updater_info')!;
    bridge.answers.set('get_updater_info', () => {
      throw 'updater broken';
    });
    try {
      const c = client();
      const r = settle(c.connect(server.wsUrl));
      await until(r.done);
      expect(r.error()).toBe('updater broken');
      expect(c.status.error).toBe('Authentication failed: updater broken');
    } finally {
      bridge.answers.set('get_updater_info', saved);
    }
  });

  it('a stored session resumes the user for exactly the same address', async () => {
    const first = client();
    await first.connect(server.wsUrl);
    const user = (await first.sendCommand('login', { pin: '5678' })) as { sessionToken: string };
    first.setSessionToken(user.sessionToken);
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.SESSION)!)).toEqual({ token: user.sessionToken, url: server.wsUrl });

    const reconnected = watchEvents('WS_RECONNECTED');
    const second = client();
    await second.connect(server.wsUrl);
    expect(reconnected.at(-1)).toEqual({ userResumed: true });
    expect(await second.sendCommand('get_current_user', {})).toMatchObject({ name: 'Clerk' });

    const other = client();
    await other.connect(`ws://localhost:${server.port}/ws`);
    expect(server.received({ command: 'auth' }).at(-1)!.params).not.toHaveProperty('session_token');
    expect(reconnected.at(-1)).toEqual({ userResumed: false });
  });

  it('setSessionToken before any connect holds the token but stores nothing; null removes', () => {
    const c = client();
    c.setSessionToken('t1');
    expect(c.currentSessionToken).toBe('t1');
    expect(localStorage.getItem(STORAGE_KEYS.SESSION)).toBeNull();
    localStorage.setItem(STORAGE_KEYS.SESSION, '{"token":"x","url":"y"}');
    c.setSessionToken(null);
    expect(localStorage.getItem(STORAGE_KEYS.SESSION)).toBeNull();
  });

  it('an update in the "auth" result becomes APP_UPDATE_AVAILABLE', async () => {
    const update = { platform: 'linux', version: '3.3.0', file: { name: 'velk.deb', size: 1, sha256: 'ab' } };
    server.pendingUpdate = update;
    const seen = watchEvents('APP_UPDATE_AVAILABLE');
    const c = client();
    await c.connect(server.wsUrl);
    expect(seen).toEqual([update]);
  });
});

describe('commands, replies and pushes', () => {
  it('a frame with a matching id and an event is a reply only', async () => {
    server.script('check_admin', { frame: { id: '$ID', status: 'success', result: 7, event: 'SHOULD_NOT_FIRE' } });
    const seen = watchEvents('SHOULD_NOT_FIRE');
    const c = client();
    await c.connect(server.wsUrl);
    expect(await c.sendCommand('check_admin', {})).toBe(7);
    expect(seen).toEqual([]);
  });

  it('pushes become window events, unfiltered, with null for a missing data', async () => {
    const a = watchEvents('ANY_NAME');
    const b = watchEvents('DATA_CHANGED');
    const c = client();
    await c.connect(server.wsUrl);
    server.push('ANY_NAME');
    server.push('DATA_CHANGED', { type: 'BANK_PAYMENT', client_id: 'someone' });
    await until(() => a.length === 1 && b.length === 1);
    expect(a).toEqual([null]);
    expect(b).toEqual([{ type: 'BANK_PAYMENT', client_id: 'someone' }]);
  });

  it.each([
    ['a status other than "success" without an error', { status: 'failed' }, 'Unknown error'],
    ['an empty error message', { error: { code: 1, message: '' } }, 'Unknown error'],
    ['the server message', { error: { code: 1, message: 'Record not found' } }, 'Record not found'],
  ])('an error reply: %s', async (_name, reply, message) => {
    server.script('check_admin', reply);
    const c = client();
    await c.connect(server.wsUrl);
    await expect(c.sendCommand('check_admin', {})).rejects.toThrow(new Error(message));
  });

  it.each([
    ['not JSON', 'not json', true],
    ['JSON null', 'null', true],
    ['a binary frame', 'binary', true],
    ['a reply without an id', '{"status":"success","result":1}', false],
    ['a reply with an unknown id', '{"id":"nope","status":"success","result":1}', false],
    ['a numeric id', '{"id":5,"status":"success","result":1}', false],
  ])('%s is dropped and the socket stays open', async (_name, text, warns) => {
    const c = client();
    await c.connect(server.wsUrl);
    const conn = server.connections()[0].id;
    server.sendRaw(text, { to: conn, binary: text === 'binary' });
    expect(await c.sendCommand('check_admin', {})).toBe(true);
    await tick();
    const warned = bridge.logLines('warn').filter((l) => l.startsWith('[WSClient] Failed to parse message:'));
    expect(warned.length).toBe(warns ? 1 : 0);
  });

  // Past the bounds a frame is never built: 200000 empty objects, or arrays nested 129 deep.
  const wideValue = `[${Array(200_000).fill('{}').join(',')}]`;
  const deepValue = `${'['.repeat(129)}${']'.repeat(129)}`;

  it.each([
    ['too many elements', wideValue, 200_003, 'has more than 200000 elements'],
    ['nested too deep', deepValue, 131, 'nested deeper than 128 levels'],
  ])('a push with %s dispatches nothing, is logged in one short line, and the socket stays open', async (_n, data, values, why) => {
    const seen = watchEvents('DATA_CHANGED');
    const c = client();
    await c.connect(server.wsUrl);
    const text = `{"event":"DATA_CHANGED","data":${data}}`;
    server.sendRaw(text);
    server.push('DATA_CHANGED', 'after');
    await until(() => seen.length > 0);
    expect(seen).toEqual(['after']);
    expect(bridge.logLines('warn')).toEqual([`[WSClient] Dropped message that ${why} (${values} values in ${text.length} characters)`]);
    expect(await c.sendCommand('check_admin', {})).toBe(true);
  });

  it.each([
    ['too many elements', wideValue, 'Reply has more than 200000 elements'],
    ['nested too deep', deepValue, 'Reply nested deeper than 128 levels'],
  ])('a reply with %s fails its request, whose outcome is unknown, and the socket stays open', async (_n, result, message) => {
    server.script('check_admin', { raw: `{"id":"$ID","status":"success","result":${result}}` }, { times: 1 });
    const c = client();
    await c.connect(server.wsUrl);
    const r = settle(c.sendCommand('check_admin', {}));
    const [req] = await server.waitForCommand('check_admin');
    await until(r.done);
    expect(errorMessage(r.error())).toBe(message);
    expect(isUnanswered(r.error())).toBe(true);
    expect(bridge.logLines('warn')).toHaveLength(1);
    expect(bridge.logLines('warn')[0]).toMatch(new RegExp(`^\\[WSClient\\] Dropped reply \\(id=${req.id}\\) that `));
    expect(await c.sendCommand('check_admin', {})).toBe(true);
  });

  it('a reply past that bound whose values are as large as records are is read whole', async () => {
    const rows = Array.from({ length: 70_000 }, (_, i) => ({ amount: i + 0.5, party: 'Gulf Trading' }));
    server.script('check_admin', { frame: { id: '$ID', status: 'success', result: rows } }, { times: 1 });
    const c = client();
    await c.connect(server.wsUrl);
    expect(await c.sendCommand('check_admin', {})).toEqual(rows);
    expect(bridge.logLines('warn')).toEqual([]);
  });

  it.each([
    ['answered', { status: 'success', result: 1 }, { kind: 'answered', result: 1 }],
    ['refused', { status: 'error', error: { message: 'UNIQUE constraint failed: x' } }, { kind: 'refused', error: new Error('UNIQUE constraint failed: x') }],
  ])('a command without a reply times out after 30 s; a reply that comes later (%s) goes to its late listener, not to the page', async (_n, reply, want) => {
    vi.useFakeTimers(FAKE);
    server.script('check_admin', { noReply: true }, { times: 1 });
    const c = client();
    await c.connect(server.wsUrl);
    const r = settle(c.sendCommand('check_admin', {}));
    const [req] = await server.waitForCommand('check_admin');
    await vi.advanceTimersByTimeAsync(30000);
    await until(r.done);
    expect(errorMessage(r.error())).toBe("Command 'check_admin' timed out after 30000ms");
    // The server may have carried it out: the caller must not send it again blindly.
    expect(isUnanswered(r.error())).toBe(true);
    const late = lateOutcome(r.error());
    expect(late).not.toBeNull();
    server.sendRaw(JSON.stringify({ id: req.id, ...reply }));
    expect(await late).toEqual(want);
    expect(await c.sendCommand('check_admin', {})).toBe(true);
    expect(bridge.logLines('warn')).toEqual([]);
  });

  it.each([
    ['the socket closes', async () => void server.drop()],
    ['five minutes pass', async () => void (await vi.advanceTimersByTimeAsync(5 * 60_000))],
  ])('a timed-out command hears no late reply once %s', async (_n, end) => {
    vi.useFakeTimers(FAKE);
    server.script('check_admin', { noReply: true }, { times: 1 });
    const c = client();
    await c.connect(server.wsUrl);
    const r = settle(c.sendCommand('check_admin', {}));
    await server.waitForCommand('check_admin');
    await vi.advanceTimersByTimeAsync(30000);
    await until(r.done);
    const late = lateOutcome(r.error());
    await end();
    expect(await late).toEqual({ kind: 'none' });
  });

  it('a command failed by a closed socket has no late reply to wait for', async () => {
    server.script('check_admin', { noReply: true }, { times: 1 });
    const c = client();
    await c.connect(server.wsUrl);
    const r = settle(c.sendCommand('check_admin', {}));
    await server.waitForCommand('check_admin');
    server.drop();
    await until(r.done);
    expect(lateOutcome(r.error())).toBeNull();
  });

  it('waiting commands fail with "Connection closed" when the socket closes', async () => {
    server.script('check_admin', { noReply: true });
    const c = client();
    await c.connect(server.wsUrl);
    const r = settle(c.sendCommand('check_admin', {}));
    await server.waitForCommand('check_admin');
    server.drop();
    await until(r.done);
    expect(errorMessage(r.error())).toBe('Connection closed');
    expect(isUnanswered(r.error())).toBe(true);
  });

  it('sendCommand without an open socket fails at once, as a request that never went out', async () => {
    const r = settle(client().sendCommand('check_admin'));
    await until(r.done);
    expect(r.error()).toEqual(new Error('Not connected to server'));
    expect(isUnanswered(r.error())).toBe(false);
  });

  it('cancelConnect fails waiting commands at once; disconnect leaves them to their time-out', async () => {
    vi.useFakeTimers(FAKE);
    server.script('check_admin', { noReply: true });
    const c = client();
    await c.connect(server.wsUrl);
    const a = settle(c.sendCommand('check_admin', {}));
    await server.waitForCommand('check_admin');
    c.cancelConnect();
    await until(a.done);
    expect(errorMessage(a.error())).toBe('Connection cancelled');
    expect(isUnanswered(a.error())).toBe(true);

    await c.connect(server.wsUrl);
    const b = settle(c.sendCommand('check_admin', {}));
    await server.waitForCommand('check_admin', { count: 2 });
    c.disconnect();
    await vi.advanceTimersByTimeAsync(29999);
    expect(b.done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await until(b.done);
    expect(errorMessage(b.error())).toBe("Command 'check_admin' timed out after 30000ms");
  });
});

describe('reconnection', () => {
  const errors = (states: ConnectionState[]) =>
    states.filter((s, i) => s.state === 'reconnecting' && states[i - 1]?.state !== 'reconnecting').map((s) => s.error);

  it('retries a lost connection after 1, 2, 4, 8, 16 and then every 30 s; the counter resets on authentication', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    vi.useFakeTimers(FAKE);
    const states: ConnectionState[] = [];
    c.subscribe((s) => states.push(s));
    await server.setAccepting(false);
    server.drop({ terminate: true });
    const delays = [1, 2, 4, 8, 16, 30, 30];
    for (const [i, d] of delays.entries()) {
      await until(() => c.status.state === 'reconnecting' && c.status.error === `Reconnecting in ${d}s...`);
      await vi.advanceTimersByTimeAsync(d * 1000 - 1);
      expect(c.status.state).toBe('reconnecting');
      if (i === delays.length - 1) await server.setAccepting(true);
      await vi.advanceTimersByTimeAsync(1);
    }
    await until(() => c.status.connected);
    expect(c.status).toMatchObject({ connected: true, state: 'connected', error: 'Reconnecting in 30s...' });
    expect(errors(states)).toEqual(delays.map((d) => `Reconnecting in ${d}s...`));
    expect(bridge.logLines('info')).toContain('[WSClient] Reconnecting in 30000ms (attempt 7)');

    server.drop();
    await until(() => c.status.state === 'reconnecting');
    expect(c.status.error).toBe('Reconnecting in 1s...');
  });

  it('a reconnection whose "auth" fails ends retrying', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    vi.useFakeTimers(FAKE);
    server.script('auth', { error: { code: 1, message: 'session expired' } });
    server.drop();
    await until(() => c.status.state === 'reconnecting');
    await vi.advanceTimersByTimeAsync(1000);
    await until(() => c.status.error === 'Authentication failed: Error: session expired');
    await vi.advanceTimersByTimeAsync(120000);
    expect(c.status.state).toBe('disconnected');
    expect(server.received({ command: 'auth' }).length).toBe(2);
    expect(bridge.logLines('warn').some((l) => l.startsWith('[WSClient] Reconnection attempt failed: Error: session expired'))).toBe(true);
  });

  it('reconnections whose "auth" is never answered are retried after 1, 2, 4, 8, 16, then 30 s', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    vi.useFakeTimers(FAKE);
    const delays = [1, 2, 4, 8, 16, 30, 30];
    // every attempt but the last is left unanswered
    server.script('auth', { noReply: true }, { times: delays.length - 1 });
    server.drop();
    for (const [i, d] of delays.entries()) {
      await until(() => c.status.state === 'reconnecting' && c.status.error === `Reconnecting in ${d}s...`);
      await vi.advanceTimersByTimeAsync(d * 1000 - 1);
      expect(server.received({ command: 'auth' }).length).toBe(i + 1);
      await vi.advanceTimersByTimeAsync(1);
      await until(() => server.received({ command: 'auth' }).length === i + 2);
      // the unanswered "auth" runs into its 10 s limit
      if (i < delays.length - 1) await vi.advanceTimersByTimeAsync(10000);
    }
    await until(() => c.status.connected);
    expect(server.received({ command: 'auth' }).length).toBe(delays.length + 1);

    server.drop();
    await until(() => c.status.state === 'reconnecting');
    expect(c.status.error).toBe('Reconnecting in 1s...');
  });

  it('a reconnection attempt that times out is followed by the next one', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    vi.useFakeTimers(FAKE);
    server.upgradeMode = 'hang';
    server.drop();
    await until(() => c.status.error === 'Reconnecting in 1s...');
    await vi.advanceTimersByTimeAsync(1000 + 8000);
    await until(() => c.status.error === 'Reconnecting in 2s...');
  });

  it('disconnect stops reconnecting', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    vi.useFakeTimers(FAKE);
    server.drop();
    await until(() => c.status.state === 'reconnecting');
    c.disconnect();
    await vi.advanceTimersByTimeAsync(60000);
    expect(c.status.state).toBe('disconnected');
    expect(server.received({ command: 'auth' }).length).toBe(1);
  });
});

describe('waitForConnection', () => {
  it('fails at once before any successful "auth"', async () => {
    const c = client();
    await expect(c.waitForConnection()).rejects.toThrow(new Error('Not connected to server \u2014 check the server URL and that it is running'));
    server.upgradeMode = 'refuse';
    await c.connect(server.wsUrl).catch(() => {});
    c.disconnect();
    await expect(c.waitForConnection()).rejects.toThrow(new Error('Not connected to server'));
  });

  it('during a bare-host probe fails with "Probing server..."', async () => {
    server.probeMode = { hang: true };
    const c = client();
    const r = settle(c.connect(hostPort(server)));
    await expect(c.waitForConnection()).rejects.toThrow(new Error('Probing server...'));
    c.cancelConnect();
    await until(r.done);
  });

  it('waits during a reconnection, and runs out with the em-dash text', async () => {
    const c = client();
    await c.connect(server.wsUrl);
    vi.useFakeTimers(FAKE);
    await server.setAccepting(false);
    server.drop();
    await until(() => c.status.state === 'reconnecting');
    const lost = settle(c.waitForConnection());
    await vi.advanceTimersByTimeAsync(10000);
    await until(lost.done);
    expect(errorMessage(lost.error())).toBe('Server unreachable \u2014 still not connected after 10s');

    const back = settle(c.waitForConnection(60000));
    await server.setAccepting(true);
    await vi.advanceTimersByTimeAsync(30000);
    await until(back.done);
    expect(back.error()).toBeUndefined();
  });
});
