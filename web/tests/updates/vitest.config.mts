import { projects } from "../vitest-shared.mts";

// The update prompt: announcement rules, the snooze and the idle clock, and the provider,
// banner, countdown and settings card in jsdom with fake timers.
export default projects(
  { name: "updates logic", include: ["tests/updates/**/*.test.ts"], environment: "jsdom" },
  { name: "updates views", include: ["tests/updates/**/*.test.tsx"], environment: "jsdom", setupFiles: ["tests/updates/setup.ts"] },
);
