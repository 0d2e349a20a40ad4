// The next change the page hears (a server push, relayed as DATA_CHANGED), or its connection back
// (what changed while it was down shows in a read): what a write without an answer changed may
// show then, before the server could be done waiting on it.
import { EVENTS } from '../constants';

/** Resolves on the next DATA_CHANGED or reconnection of the window; never in a page without one. */
export function nextPush(): Promise<void> {
  if (typeof window === 'undefined') return new Promise(() => {});
  return new Promise((resolve) => {
    const done = () => {
      window.removeEventListener(EVENTS.DATA_CHANGED, done);
      window.removeEventListener(EVENTS.WS_RECONNECTED, done);
      resolve();
    };
    window.addEventListener(EVENTS.DATA_CHANGED, done);
    window.addEventListener(EVENTS.WS_RECONNECTED, done);
  });
}
