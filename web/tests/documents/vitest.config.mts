import { browserProject, projects } from "../vitest-shared.mts";

// Document naming and attachment references. Names and previews carry record dates, so those
// also run in a zone west of UTC. The document screens run in Chromium against the test server.
export default projects(
  {
    name: "documents (Asia/Dubai)",
    include: ["tests/documents/**/*.test.ts"],
    exclude: ["tests/documents/e2e/**"],
    environment: "node",
    env: { TZ: "Asia/Dubai" },
  },
  {
    name: "document dates (America/New_York)",
    include: ["tests/documents/naming.test.ts", "tests/documents/preview.test.ts"],
    environment: "node",
    env: { TZ: "America/New_York" },
  },
  browserProject("documents browser", ["tests/documents/e2e/**/*.e2e.test.ts"]),
);
