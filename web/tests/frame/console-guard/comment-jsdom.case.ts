// @vitest-environment jsdom
import { it } from "vitest";

it("logs an error in a file its comment put in jsdom", () => {
  console.error("stray error in a jsdom file");
});
