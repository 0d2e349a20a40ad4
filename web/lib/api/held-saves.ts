// Saves held behind a write of the same thing, kept by the write path rather than by the row that
// asked for them: a row closed meanwhile (another row opened, the page left) still has its held
// save go out once that write is answered or settled, whichever comes.
import { AppLogger } from '../logger';
import { watchWrites, writeState } from './write';

interface Kept {
  key: string;
  go: () => void;
}

const kept = new Set<Kept>();
let stop: (() => void) | null = null;

// In a task of its own: the write's own answer is taken in (its change announced, the list read)
// before the held save goes out over it.
function soon(go: () => void): void {
  const run = () => {
    try {
      go();
    } catch (err) {
      AppLogger.error('[Write] a held save failed to go out:', err);
    }
  };
  if (typeof MessageChannel === 'undefined') return void setTimeout(run, 0);
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    run();
  };
  channel.port2.postMessage(0);
}

function check(): void {
  for (const k of [...kept]) {
    if (writeState(k.key) !== 'idle') continue;
    kept.delete(k);
    soon(k.go);
  }
  if (kept.size === 0 && stop) {
    stop();
    stop = null;
  }
}

/**
 * Calls `go` once no write of the thing keyed `key` is in flight or unknown: at once (in a task
 * of its own) when none is. Kept until then, whoever asked.
 */
export function afterWrite(key: string, go: () => void): void {
  kept.add({ key, go });
  stop ??= watchWrites(check);
  check();
}
