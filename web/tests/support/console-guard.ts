// A component test fails on a console.error it did not expect (React's warnings about markup,
// keys or updates come this way and would otherwise pass unseen). A test that expects one
// replaces console.error with its own spy.
import { format } from "node:util";
import { afterEach, beforeEach } from "vitest";

const original = console.error;
let seen: unknown[][] = [];

beforeEach(() => {
  seen = [];
  console.error = (...args: unknown[]) => {
    seen.push(args);
    original(...args);
  };
});

afterEach(() => {
  console.error = original;
  if (seen.length > 0) throw new Error(`Unexpected console.error (${seen.length}):\n${format(...seen[0]).slice(0, 2000)}`);
});
