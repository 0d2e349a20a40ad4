import { browserProject, projects } from "../vitest-shared.mts";

// The receipts and daily deposits pages: their rows' pure rules east and west of UTC (a day must
// never move with the zone), and the pages in Chromium against the test server.
const rules = (tz: string) => ({ name: `receipts (${tz})`, include: ["tests/receipts/*.test.ts"], environment: "node" as const, env: { TZ: tz } });

export default projects(rules("Asia/Dubai"), rules("America/New_York"), browserProject("receipts browser", ["tests/receipts/e2e/**/*.e2e.test.ts"]));
