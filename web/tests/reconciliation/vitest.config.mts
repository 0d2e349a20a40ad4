import { browserProject, projects } from "../vitest-shared.mts";

// The reconciliation helpers run east and west of UTC: a statement day must read the same in both.
// The dialogs and the layout hook render in jsdom; the page runs in Chromium against the exported
// pages and the demonstration's statements.
const unit = ["tests/reconciliation/*.test.ts"];
export default projects(
  { name: "reconciliation (Asia/Dubai)", include: unit, environment: "node", env: { TZ: "Asia/Dubai" } },
  { name: "reconciliation (America/New_York)", include: unit, environment: "node", env: { TZ: "America/New_York" } },
  { name: "reconciliation parts", include: ["tests/reconciliation/*.test.tsx"], environment: "jsdom", setupFiles: ["tests/frame/setup.ts"], env: { TZ: "America/New_York" } },
  browserProject("reconciliation page", ["tests/reconciliation/e2e/**/*.e2e.test.ts"]),
);
