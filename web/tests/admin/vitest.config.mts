import { browserProject, projects } from "../vitest-shared.mts";

export default projects(
  { name: "admin", include: ["tests/admin/*.test.ts"], environment: "node" },
  { name: "admin parts", include: ["tests/admin/*.test.tsx"], environment: "jsdom", setupFiles: ["tests/frame/setup.ts"] },
  // Every test has its own server and pages, so a file's tests run side by side (three at most).
  { ...browserProject("admin browser", ["tests/admin/e2e/**/*.e2e.test.ts"]), sequence: { concurrent: true } },
);
