// The socket in the socket worker, beside what every connection test checks of it: the bytes it
// still holds are told as a page's own socket tells them, and a worker that fails takes its
// open sockets with it as a dropped connection, one still opening opens on the page instead, and
// later sockets are the page's own.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import type { TestServer } from '../../../tests/server/server.mjs';
import { openSocket, utf8Length, type ServerSocket } from '../../lib/ws/socket';
import { RelayWorker } from './socket-worker-setup';
import { type FakeBridge, installBridge, startServer, until } from './helpers';

let server: TestServer;
let bridge: FakeBridge;
const sockets: ServerSocket[] = [];

function open(): ServerSocket {
  const s = openSocket(server.wsUrl);
  sockets.push(s);
  return s;
}

function events(s: ServerSocket): string[] {
  const seen: string[] = [];
  s.onopen = () => seen.push('open');
  s.onerror = () => seen.push('error');
  s.onclose = (e) => seen.push(`close ${e.code}`);
  s.onmessage = (e) => seen.push(`message ${String(e.data).slice(0, 40)}`);
  return seen;
}

// A worker whose script never loads.
class UnloadableWorker {
  onmessage = null;
  onerror: ((e: { message: string; preventDefault(): void }) => void) | null = null;
  constructor() {
    setTimeout(() => this.onerror?.({ message: 'script failed to load', preventDefault() {} }), 10);
  }
  postMessage(): void {}
  terminate(): void {}
}

// A worker that loads, and throws when told to.
class CrashingWorker extends RelayWorker {
  static last: CrashingWorker | null = null;
  constructor() {
    super();
    CrashingWorker.last = this;
  }
  crash(): void {
    this.onerror?.({ message: 'worker threw', preventDefault() {} });
  }
}

const g = globalThis as unknown as { Worker: unknown };

beforeAll(async () => {
  bridge = installBridge();
  server = await startServer({ seed: true });
});

afterEach(() => {
  for (const s of sockets.splice(0)) s.close();
  g.Worker = RelayWorker;
});

afterAll(async () => {
  await server.close();
});

describe('the socket in the worker', () => {
  it.each([
    ['ASCII', 'plain {"a":1}'],
    ['two- and three-byte characters', 'é₹ naïve'],
    ['a pair', 'cheque \u{1F4B0} cleared'],
    ['lone surrogates, sent as U+FFFD', 'a\ud800b\udc00c\ud800'],
    ['a high surrogate last', 'end\ud83d'],
  ])('counts the UTF-8 bytes a socket sends of %s', (_name, text) => {
    expect(utf8Length(text)).toBe(new TextEncoder().encode(text).byteLength);
  });

  it('holds a request as its UTF-8 bytes from the send until they have gone out, and carries the answer', async () => {
    const s = open();
    expect(s).not.toBeInstanceOf(WebSocket);
    const seen = events(s);
    await until(() => seen.includes('open'));
    // Two-byte and three-byte characters, so that a count of characters would be short.
    const text = JSON.stringify({ id: 'big', command: 'no_such_command', params: { pad: 'é₹'.repeat(400_000) } });
    s.send(text);
    expect(s.bufferedAmount).toBe(new TextEncoder().encode(text).byteLength);
    await until(() => s.bufferedAmount === 0 && seen.some((e) => e.startsWith('message')));
    expect(seen[1]).toMatch(/^message \{"id":"big","status":"error"/);
  });

  it('refuses a send before it is open and a close code a browser refuses, as a browser socket does', async () => {
    const s = open();
    expect(() => s.send('{}')).toThrow(/CONNECTING/);
    const seen = events(s);
    await until(() => seen.includes('open'));
    expect(() => s.close(1001)).toThrow(/close code/);
    s.close(4000, 'done');
    await until(() => seen.includes('close 4000'));
    expect(s.readyState).toBe(WebSocket.CLOSED);
    expect(() => openSocket('ftp://host/ws')).toThrow(SyntaxError);
  });

  // A worker that fails before its socket opened, and one that fails once it is open.
  it.each([
    {
      name: 'before its socket opened (its script did not load): the socket opens on the page and serves as if nothing happened',
      Failing: UnloadableWorker,
      crash: async () => {},
      seen: ['open', 'message {"id":"after","status":"error"'],
    },
    {
      name: 'once its socket is open: the socket is lost as a dropped connection is',
      Failing: CrashingWorker,
      crash: async (seen: string[]) => {
        await until(() => seen.includes('open'));
        CrashingWorker.last?.crash();
      },
      seen: ['open', 'error', 'close 1006'],
    },
  ])('a worker that fails $name; later sockets are the page\'s own', async ({ Failing, crash, seen: expected }) => {
    bridge.calls.length = 0;
    g.Worker = Failing;
    const first = open();
    expect(first).not.toBeInstanceOf(WebSocket);
    const seen = events(first);
    await crash(seen);
    await until(() => seen.length >= 2 || seen.includes('open'));
    if (first.readyState === WebSocket.OPEN) first.send(JSON.stringify({ id: 'after', command: 'no_such_command', params: {} }));
    await until(() => seen.length === expected.length);
    expect(seen.map((e, i) => (e.startsWith(expected[i]) ? expected[i] : e))).toEqual(expected);
    const own = open();
    expect(own).toBeInstanceOf(WebSocket);
    const ownSeen = events(own);
    await until(() => ownSeen.includes('open'));
    expect(bridge.logLines('error').join('\n')).toMatch(/socket worker failed \((script failed to load|worker threw)\)/);
  });
});
