import { it } from "vitest";

// Outside jsdom the guard stays out of the way.
it("logs an error outside jsdom", () => {
  console.error("an error in node");
});
