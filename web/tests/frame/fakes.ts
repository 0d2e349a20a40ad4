// A stand-in for the page client with the parts the frame reads.
import { vi } from "vitest";

export type Phase = "disconnected" | "connecting" | "connected" | "reconnecting";

interface Status {
  connected: boolean;
  url: string | null;
  error: string | null;
  state: Phase;
}

export function makeFakeClient() {
  const listeners = new Set<(s: unknown) => void>();
  const client = {
    _status: { connected: false, url: null, error: null, state: "disconnected" } as Status,
    get status(): Status {
      return { ...client._status };
    },
    setStatus(change: Partial<Status>): void {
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
