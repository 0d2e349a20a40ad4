// A stand-in for the page client with the parts the frame reads.
import { vi } from "vitest";

export type Phase = "disconnected" | "connecting" | "connected" | "reconnecting";

export function makeFakeClient() {
  const listeners = new Set<(s: unknown) => void>();
  const client = {
    _status: { connected: false, url: null as string | null, error: null as string | null, state: "disconnected" as Phase },
    get status() {
      return { ...this._status };
    },
    setStatus(change: Partial<typeof client._status>) {
      client._status = { ...client._status, ...change };
      for (const l of [...listeners]) l(client.status);
    },
    subscribe: vi.fn((l: (s: unknown) => void) => {
      listeners.add(l);
      l(client.status);
      return () => listeners.delete(l);
    }),
    connect: vi.fn(async (_url: string) => {}),
    cancelConnect: vi.fn(),
    waitForConnection: vi.fn(async (_ms?: number) => {}),
  };
  return client;
}
