// The next change the page hears (a server push, relayed as DATA_CHANGED): what a write without an
// answer changed may show in it before the server could be done waiting on it.
import { EVENTS } from '../constants';

/** Resolves on the next DATA_CHANGED of the window; never in a page without one. */
export function nextPush(): Promise<void> {
  if (typeof window === 'undefined') return new Promise(() => {});
  return new Promise((resolve) => window.addEventListener(EVENTS.DATA_CHANGED, () => resolve(), { once: true }));
}

/** Resolves on the window's next reconnection; never in a page without one. */
export function nextReconnect(): Promise<void> {
  if (typeof window === 'undefined') return new Promise(() => {});
  return new Promise((resolve) => window.addEventListener(EVENTS.WS_RECONNECTED, () => resolve(), { once: true }));
}
