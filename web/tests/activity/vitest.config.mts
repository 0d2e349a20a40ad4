import { browserProject, projects } from "../vitest-shared.mts";

// The activity feed, the inbox, notifications and the dashboard: their logic east and west of
// UTC (the inbox's midnight is local), and the pages in a browser against the test server.
const unit = (tz: string) => ({
  name: `activity (${tz})`,
  include: ["tests/activity/**/*.test.ts"],
  exclude: ["tests/activity/e2e/**"],
  environment: "jsdom" as const,
  env: { TZ: tz },
});

export default projects(unit("Asia/Dubai"), unit("America/New_York"), browserProject("activity browser", ["tests/activity/e2e/**/*.e2e.test.ts"]));
