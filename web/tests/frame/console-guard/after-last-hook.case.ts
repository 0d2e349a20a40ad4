// @vitest-environment jsdom
import { afterAll, it } from "vitest";

it("leaves a timer behind", () => {});

// Not waited for: its error comes after the file's last hook.
afterAll(() => {
  setTimeout(() => console.error("error after the last hook"));
});
