import { browserProject, projects } from "../vitest-shared.mts";

// Logic and components in jsdom, and the working pages in a browser.
export default projects(
  {
    name: "nav",
    include: ["tests/nav/**/*.test.{ts,tsx}"],
    exclude: ["tests/nav/e2e/**"],
    environment: "jsdom",
    setupFiles: ["tests/frame/setup.ts"],
  },
  browserProject("nav browser", ["tests/nav/e2e/**/*.e2e.test.ts"]),
);
