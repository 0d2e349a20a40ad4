import { browserProject, projects } from "../vitest-shared.mts";

// The payments page in Chromium against the test server, and the row's pure rules.
export default projects(
  { name: "payments", include: ["tests/payments/*.test.ts"], environment: "node" },
  // A user's pace: the delayed save alone waits 5 s.
  { ...browserProject("payments browser", ["tests/payments/e2e/**/*.e2e.test.ts"]), testTimeout: 120_000 },
);
