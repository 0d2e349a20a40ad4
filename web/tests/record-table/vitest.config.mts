import { browserProject, projects } from "../vitest-shared.mts";

// The record table mounted in Chromium against the test server, and the payments page.
export default projects(browserProject("record table browser", ["tests/record-table/e2e/**/*.e2e.test.ts"]));
