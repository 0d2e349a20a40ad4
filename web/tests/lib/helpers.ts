// Shared test set-up: a test server on loopback and a stand-in for the desktop bridge that
// records every native call.
import { startTestServer, type TestServer } from '../../../tests/server/server.mjs';

export interface NativeCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

export interface FakeBridge {
  calls: NativeCall[];
  answers: Map<string, (args: Record<string, unknown> | undefined) => unknown>;
  listeners: Map<string, Set<(e: { event: string; payload: unknown }) => void>>;
  emit(event: string, payload: unknown): void;
  logLines(level?: string): string[];
}

export function installBridge(): FakeBridge {
  const fake: FakeBridge = {
    calls: [],
    answers: new Map(),
    listeners: new Map(),
    emit(event, payload) {
      for (const h of fake.listeners.get(event) ?? []) h({ event, payload });
    },
    logLines(level) {
      return fake.calls
        .filter((c) => c.cmd === 'log_message' && (level === undefined || c.args?.level === level))
        .map((c) => String(c.args?.message));
    },
  };
  fake.answers.set('get_updater_info', () => ({ version: '3.2.8', platform: 'linux', silentUpdate: false }));
  fake.answers.set('log_message', () => null);
  (window as unknown as { __VELK__: unknown }).__VELK__ = {
    async invoke(cmd: string, args?: Record<string, unknown>) {
      fake.calls.push({ cmd, args });
      const answer = fake.answers.get(cmd);
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    },
    async listen(event: string, handler: (e: { event: string; payload: unknown }) => void) {
      if (!fake.listeners.has(event)) fake.listeners.set(event, new Set());
      fake.listeners.get(event)!.add(handler);
      return () => fake.listeners.get(event)!.delete(handler);
    },
  };
  return fake;
}

export async function startServer(opts: Record<string, unknown> = {}): Promise<TestServer> {
  return startTestServer({ host: '127.0.0.1', port: 0, ...opts });
}

// setImmediate is never faked here, so these work under fake timers too.
export const tick = () => new Promise<void>((r) => setImmediate(r));

// Resolves once `cond` holds; real time bounds the wait.
export async function until(cond: () => boolean, timeoutMs = 5000): Promise<void> {
  const end = performance.now() + timeoutMs;
  while (!cond()) {
    if (performance.now() > end) throw new Error('condition not met in time');
    await tick();
  }
}

// Settles a promise into a value to check, so a rejection is never left unhandled.
export function settle<T>(p: Promise<T>): { done: () => boolean; value: () => T | undefined; error: () => unknown } {
  let state: 'pending' | 'ok' | 'err' = 'pending';
  let value: T | undefined;
  let error: unknown;
  p.then(
    (v) => ((state = 'ok'), (value = v)),
    (e) => ((state = 'err'), (error = e)),
  );
  return { done: () => state !== 'pending', value: () => value, error: () => error };
}

export function errorMessage(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
