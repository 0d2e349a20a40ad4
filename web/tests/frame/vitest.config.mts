import { browserProject, projects } from "../vitest-shared.mts";

// The date helpers run in a zone east of UTC and in one west of it.
export default projects(
  {
    name: "frame (Asia/Dubai)",
    include: ["tests/frame/**/*.test.{ts,tsx}"],
    exclude: ["tests/frame/e2e/**"],
    environment: "jsdom",
    setupFiles: ["tests/frame/setup.ts"],
    env: { TZ: "Asia/Dubai" },
  },
  {
    name: "dates (America/New_York)",
    include: ["tests/frame/format.test.ts"],
    environment: "jsdom",
    setupFiles: ["tests/frame/setup.ts"],
    env: { TZ: "America/New_York" },
  },
  browserProject("frame browser", ["tests/frame/e2e/**/*.e2e.test.ts"]),
);
