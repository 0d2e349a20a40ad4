import { browserProject, projects } from "../vitest-shared.mts";

// The statement parser runs east and west of UTC: its dates must not move with the zone. It runs
// in a Web Worker, where Node's Buffer does not exist (the reader decodes text differently
// there): the parser's tests run without it too. The dialog runs in Chromium against the
// exported pages.
const unit = ["tests/statements/*.test.ts"];
export default projects(
  { name: "statements (Asia/Dubai)", include: unit, environment: "node", env: { TZ: "Asia/Dubai" } },
  { name: "statements (America/New_York)", include: unit, environment: "node", env: { TZ: "America/New_York" } },
  { name: "statements (no Buffer)", include: ["tests/statements/parse.test.ts"], environment: "node", env: { TZ: "America/New_York", VELK_NO_BUFFER: "1" }, setupFiles: ["tests/statements/no-buffer.ts"] },
  browserProject("statement dialog", ["tests/statements/e2e/**/*.e2e.test.ts"]),
);
