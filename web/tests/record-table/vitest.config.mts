import { browserProject, projects } from "../vitest-shared.mts";

// The record table's parts in jsdom, and the table mounted in Chromium against the test server.
export default projects(
  {
    name: "record table",
    include: ["tests/record-table/*.test.tsx"],
    environment: "jsdom",
    setupFiles: ["tests/frame/setup.ts"],
  },
  browserProject("record table browser", ["tests/record-table/e2e/**/*.e2e.test.ts"]),
);
