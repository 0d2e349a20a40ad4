// A save asked for while the page's connection is down never went out: it is kept here, whoever
// asked for it, and goes once the connection is back.
import { wsClient } from '../ws-client';

/** Whether the page's connection is down now. */
export const offline = (): boolean => !wsClient.status.connected;

/** Calls `go` once the page's connection is up again (in a task of its own when it already is). */
export function whenConnected(go: () => void): void {
  let off: (() => void) | null = null;
  let done = false;
  off = wsClient.subscribe((s) => {
    if (!s.connected || done) return;
    done = true;
    queueMicrotask(() => off?.());
    setTimeout(go, 0);
  });
}
