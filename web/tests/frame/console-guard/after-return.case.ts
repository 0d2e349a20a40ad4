// @vitest-environment jsdom
import { afterAll, it } from "vitest";

let late: Promise<void> = Promise.resolve();

it("returns before its error comes", () => {
  late = new Promise((resolve) =>
    setTimeout(() => {
      console.error("late error after the test");
      resolve();
    }),
  );
});

afterAll(() => late);
