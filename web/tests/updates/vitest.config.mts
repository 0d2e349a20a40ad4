import { browserProject, projects } from "../vitest-shared.mts";

// The update prompt: announcement rules, the snooze and the idle clock, and the provider,
// banner, countdown and settings card in jsdom with fake timers; and the prompt in the exported
// pages in Chromium against the test server.
export default projects(
  { name: "updates logic", include: ["tests/updates/**/*.test.ts"], exclude: ["tests/updates/e2e/**"], environment: "jsdom" },
  { name: "updates views", include: ["tests/updates/**/*.test.tsx"], environment: "jsdom", setupFiles: ["tests/updates/setup.ts"] },
  browserProject("updates browser", ["tests/updates/e2e/**/*.e2e.test.ts"]),
);
