import { defineConfig } from "vitest/config";

import { consoleGuard, reporters, shared } from "../vitest-shared.mts";

// Narration builders and the rows' auto-fill: plain logic whose dates must not move a day with
// the zone, so every file runs east and west of UTC.
const project = (name: string, tz: string) => ({
  ...shared,
  test: { name: `narrations (${name})`, include: ["tests/narrations/**/*.test.ts"], environment: "node" as const, setupFiles: [consoleGuard], env: { TZ: tz } },
});

export default defineConfig({
  ...shared,
  test: { reporters, projects: [project("Asia/Dubai", "Asia/Dubai"), project("America/New_York", "America/New_York")] },
});
