// @vitest-environment jsdom
import { it } from "vitest";

let secondRuns = false;
let late: Promise<void> = Promise.resolve();

it("sets a timer that logs later", () => {
  late = new Promise((resolve) => {
    const poll = () => {
      if (!secondRuns) return void setTimeout(poll, 1);
      console.error("late error from the first test");
      resolve();
    };
    setTimeout(poll, 1);
  });
});

it("is running as the error comes", async () => {
  secondRuns = true;
  await late;
});
