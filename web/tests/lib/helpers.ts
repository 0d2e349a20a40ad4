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
  listeners: Map<string, Set<(payload: unknown) => void>>;
  emit(event: string, payload: unknown): void;
  logLines(level?: string): string[];
}

export function installBridge(): FakeBridge {
  const fake: FakeBridge = {
    calls: [],
    answers: new Map(),
    listeners: new Map(),
    emit(event, payload) {
      for (const h of fake.listeners.get(event) ?? []) h(payload);
    },
    logLines(level) {
      return fake.calls
        .filter((c) => c.cmd === 'log_message' && (level === undefined || c.args?.level === level))
        .map((c) => String(c.args?.message));
    },
  };
  fake.answers.set('get_updater_info', () => ({ version: '3.2.8', platform: 'linux', silentUpdate: false }));
  fake.answers.set('log_message', () => null);
  window.__VELK__ = {
    async invoke(cmd, args) {
      fake.calls.push({ cmd, args });
      const answer = fake.answers.get(cmd);
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    },
    async listen(event, handler) {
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

export const flush = () => new Promise((r) => setTimeout(r, 0));

// Resolves once `cond` holds, polling on real timers.
export async function until(cond: () => boolean, timeoutMs = 3000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!cond()) {
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 5));
  }
}
