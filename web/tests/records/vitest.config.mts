import { defineConfig } from "vitest/config";

import { consoleGuard, reporters, shared } from "../vitest-shared.mts";

// The record kinds catalogue, the DATA_CHANGED list merge, the inline rows' rules and the grids'
// search, filter and pager: plain logic, no DOM. Typed and searched dates must not move a day with
// the zone, so every file runs east and west of UTC.
const project = (tz: string) => ({
  ...shared,
  test: { name: `records (${tz})`, include: ["tests/records/**/*.test.ts"], environment: "node" as const, setupFiles: [consoleGuard], env: { TZ: tz } },
});

export default defineConfig({
  ...shared,
  test: { reporters, projects: [project("Asia/Dubai"), project("America/New_York")] },
});
