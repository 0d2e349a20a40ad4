import { projects } from "../vitest-shared.mts";

// The reconciliation helpers run east and west of UTC: a statement day must read the same in both.
const unit = ["tests/reconciliation/*.test.ts"];
export default projects(
  { name: "reconciliation (Asia/Dubai)", include: unit, environment: "node", env: { TZ: "Asia/Dubai" } },
  { name: "reconciliation (America/New_York)", include: unit, environment: "node", env: { TZ: "America/New_York" } },
);
