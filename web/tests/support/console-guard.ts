// A component test fails on a console.error it did not expect (React's warnings about markup,
// keys or updates come this way and would otherwise pass unseen). A test that expects one
// replaces console.error with its own spy. Set up for every file; it acts in those that run in
// jsdom, whether their project or a comment at their top chose it. An error that comes after a
// test has returned (a timer, a late answer) fails the next test, or the file after its last.
import { format } from "node:util";
import { afterAll, afterEach, beforeEach, expect } from "vitest";

const inJsdom = typeof window !== "undefined" && typeof navigator !== "undefined" && navigator.userAgent.includes("jsdom");

if (inJsdom) {
  const original = console.error;
  let seen: unknown[][] = [];
  let lastTest: string | undefined;
  const guard = (...args: unknown[]) => {
    seen.push(args);
    original(...args);
  };
  const check = (when: string) => {
    const errors = seen;
    seen = [];
    if (errors.length > 0) throw new Error(`Unexpected console.error${when === "" ? "" : ` ${when}`} (${errors.length}):\n${format(...errors[0]).slice(0, 2000)}`);
  };
  const afterLast = () => (lastTest === undefined ? "before the first test" : `after "${lastTest}" had returned`);

  console.error = guard;
  beforeEach(() => {
    check(afterLast());
    console.error = guard;
  });
  afterEach(() => {
    lastTest = expect.getState().currentTestName;
    // Watching again at once, whatever the test did with console.error, for what comes late.
    console.error = guard;
    check("");
  });
  afterAll(() => {
    try {
      check(afterLast());
    } finally {
      console.error = original;
    }
  });
}
