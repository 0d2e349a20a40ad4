// A component test fails on a console.error it did not expect (React's warnings about markup,
// keys or updates come this way and would otherwise pass unseen). A test that expects one
// replaces console.error with its own spy. Set up for every file; it acts in those that run in
// jsdom, whether their project or a comment at their top chose it. An error that comes after a
// test has returned (a timer, a late answer) fails the next test, or the file after its last;
// the failure names the test that was running, or had last run, when the error was logged, and
// the test that set the timer it came from. The file's last hook first lets the timers the file
// left behind run (those due within a moment), so an error they log still fails the file.
import { format } from "node:util";
import { afterAll, afterEach, beforeEach, expect } from "vitest";

const inJsdom = typeof window !== "undefined" && typeof navigator !== "undefined" && navigator.userAgent.includes("jsdom");

// How long after the file's last hook a timer it left may be due and still be waited for.
const LATE_TIMERS_MS = 2000;

interface Logged {
  args: unknown[];
  /** The test running as it was logged, else the one that had last run, and the timer's. */
  where: string;
}

if (inJsdom) {
  const original = console.error;
  let seen: Logged[] = [];
  let running: string | undefined;
  let lastTest: string | undefined;
  // The test that set the timer whose callback runs now (and so any timer it sets in turn).
  let timerOf: string | undefined;
  const where = () => {
    const when = running !== undefined ? `while "${running}" ran` : lastTest !== undefined ? `after "${lastTest}" had returned` : "before the first test";
    return timerOf !== undefined && timerOf !== (running ?? lastTest) ? `from a timer "${timerOf}" set, ${when}` : when;
  };
  const guard = (...args: unknown[]) => {
    seen.push({ args, where: where() });
    original(...args);
  };
  const check = () => {
    const errors = seen;
    seen = [];
    if (errors.length > 0) throw new Error(`Unexpected console.error ${errors[0].where} (${errors.length}):\n${format(...errors[0].args).slice(0, 2000)}`);
  };

  // The real timers the file sets, by their due time, until they run or are cleared.
  const realSetTimeout = globalThis.setTimeout;
  const realClearTimeout = globalThis.clearTimeout;
  const timers = new Map<unknown, number>();
  globalThis.setTimeout = ((fn: (...a: unknown[]) => void, ms?: number, ...rest: unknown[]) => {
    const setBy = timerOf ?? running;
    const id = realSetTimeout(
      (...a: unknown[]) => {
        timers.delete(id);
        const outer = timerOf;
        timerOf = setBy;
        try {
          if (typeof fn === "function") fn(...a);
        } finally {
          timerOf = outer;
        }
      },
      ms,
      ...rest,
    );
    timers.set(id, performance.now() + (ms ?? 0));
    return id;
  }) as typeof setTimeout;
  globalThis.clearTimeout = ((id?: Parameters<typeof clearTimeout>[0]) => {
    timers.delete(id);
    realClearTimeout(id);
  }) as typeof clearTimeout;
  const timersDueBy = (limit: number) => [...timers.values()].some((due) => due <= limit);

  console.error = guard;
  beforeEach(() => {
    check();
    console.error = guard;
    running = expect.getState().currentTestName;
  });
  afterEach(() => {
    lastTest = running;
    running = undefined;
    // Watching again at once, whatever the test did with console.error, for what comes late.
    console.error = guard;
    check();
  });
  afterAll(async () => {
    try {
      console.error = guard;
      // Registered first, this hook runs after the file's own: what they left runs now.
      const limit = performance.now() + LATE_TIMERS_MS;
      while (timersDueBy(limit)) await new Promise((r) => realSetTimeout(r, 1));
      check();
    } finally {
      console.error = original;
      globalThis.setTimeout = realSetTimeout;
      globalThis.clearTimeout = realClearTimeout;
    }
  });
}
