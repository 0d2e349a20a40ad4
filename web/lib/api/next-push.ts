// The next change the page hears (a server push, relayed as DATA_CHANGED): what a write without an
// answer changed may show in it before the server could be done waiting on it.
import { EVENTS } from '../constants';

/** How long after a write's push its answer may still come right behind it on the socket. */
export const ANSWER_BEHIND_PUSH_MS = 2_000;

/** Resolves on the next DATA_CHANGED of the window; never in a page without one. */
export function nextPush(): Promise<void> {
  if (typeof window === 'undefined') return new Promise(() => {});
  return new Promise((resolve) => window.addEventListener(EVENTS.DATA_CHANGED, () => resolve(), { once: true }));
}

const never = new Promise<never>(() => {});

/**
 * The write's answer, or what a read finds once it shows the write stored: a push came, its answer
 * was still missing a while after, and `shown` (a read) answers it. Its answer, lost on a live
 * connection, is then not waited for.
 */
export function answeredOrShown<T>(answer: Promise<T>, shown: () => Promise<{ answer: T } | null>): Promise<T> {
  let over = false;
  const ended = answer.then(
    () => void (over = true),
    () => void (over = true),
  );
  const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
  const read = (async (): Promise<T> => {
    while (!over) {
      await Promise.race([nextPush(), ended]);
      if (!over) await Promise.race([wait(ANSWER_BEHIND_PUSH_MS), ended]);
      if (over) break;
      try {
        const found = await shown();
        if (found) return found.answer;
      } catch {
        // The answer, or the read after the next push, tells.
      }
    }
    return never;
  })();
  return Promise.race([answer, read]);
}

/** Resolves on the window's next reconnection; never in a page without one. */
export function nextReconnect(): Promise<void> {
  if (typeof window === 'undefined') return new Promise(() => {});
  return new Promise((resolve) => window.addEventListener(EVENTS.WS_RECONNECTED, () => resolve(), { once: true }));
}
