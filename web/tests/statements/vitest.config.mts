import { browserProject, projects } from "../vitest-shared.mts";

// The statement parser runs east and west of UTC: its dates must not move with the zone. The
// dialog runs in Chromium against the exported pages.
const unit = ["tests/statements/*.test.ts"];
export default projects(
  { name: "statements (Asia/Dubai)", include: unit, environment: "node", env: { TZ: "Asia/Dubai" } },
  { name: "statements (America/New_York)", include: unit, environment: "node", env: { TZ: "America/New_York" } },
  browserProject("statement dialog", ["tests/statements/e2e/**/*.e2e.test.ts"]),
);
