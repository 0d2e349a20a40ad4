// One save in flight per row. A trigger while a save runs waits for it and then runs once, with
// the row's values and record as they are then; triggers that arrive meanwhile fold into that one
// (closing when any of them asked to). A failed save drops what waited: the row keeps its values
// and the user's next trigger saves them.

export interface SaveRequest {
  close: boolean;
}

export type SaveTask = (request: SaveRequest) => Promise<boolean>;

export interface SaveQueue {
  /** Runs the save now, or after the one in flight; resolves true when that save succeeded. */
  trigger(request: SaveRequest): Promise<boolean>;
  /** Forgets a waiting save (the row closed). */
  dropWaiting(): void;
  readonly busy: boolean;
}

export function createSaveQueue(task: SaveTask): SaveQueue {
  let running: Promise<boolean> | null = null;
  let waiting: { request: SaveRequest; done: Promise<boolean>; resolve: (ok: boolean) => void } | null = null;

  // The save is in flight before its task starts: a task that runs on without waiting (nothing
  // to wait for before it sends) may trigger again, and that trigger must wait for it.
  const start = (request: SaveRequest): Promise<boolean> => {
    let settle!: (ok: boolean) => void;
    const done = new Promise<boolean>((resolve) => (settle = resolve));
    running = done;
    void (async () => {
      let ok = false;
      try {
        ok = await task(request);
      } catch {
        ok = false;
      }
      running = null;
      const next = waiting;
      waiting = null;
      if (next) {
        if (ok) start(next.request).then(next.resolve);
        else next.resolve(false);
      }
      settle(ok);
    })();
    return done;
  };

  return {
    trigger(request) {
      if (!running) return start(request);
      if (waiting) {
        waiting.request = { close: waiting.request.close || request.close };
        return waiting.done;
      }
      let resolve!: (ok: boolean) => void;
      const done = new Promise<boolean>((r) => (resolve = r));
      waiting = { request, done, resolve };
      return done;
    },
    dropWaiting() {
      const w = waiting;
      waiting = null;
      w?.resolve(false);
    },
    get busy() {
      return running !== null;
    },
  };
}
