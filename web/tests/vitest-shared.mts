// What every page-shell test configuration shares: the web root, the "@" alias and the version,
// and the shape of a configuration made of projects.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type TestProjectInlineConfiguration } from "vitest/config";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const appConfig = JSON.parse(readFileSync(new URL("../../app.config.json", import.meta.url), "utf8"));

export const shared = {
  root: webRoot,
  resolve: { alias: { "@": webRoot } },
  define: { "process.env.VELK_APP_VERSION": JSON.stringify(appConfig.version) },
  oxc: { jsx: { runtime: "automatic" as const } },
};

/** Every run names the tests that passed only on a retry, with their first error. */
export const reporters = ["default", `${webRoot}tests/support/retry-reporter.ts`];

type ProjectTest = NonNullable<TestProjectInlineConfiguration["test"]>;

/**
 * Component tests (jsdom) fail on a console.error they did not expect. Every file gets the guard:
 * a file may choose jsdom by a comment, and the guard acts only where it runs in jsdom.
 */
export const consoleGuard = `${webRoot}tests/support/console-guard.ts`;
function setupFiles(test: ProjectTest) {
  const own = test.setupFiles === undefined ? [] : [test.setupFiles].flat();
  return [consoleGuard, ...own];
}

/**
 * A configuration of projects, each with the shared settings. The tests run beside browsers in
 * CI, so a test is given 20 s (as the connection layer's configuration does) unless it says.
 */
export function projects(...tests: ProjectTest[]) {
  return defineConfig({
    ...shared,
    test: { reporters, projects: tests.map((test) => ({ ...shared, test: { testTimeout: 20_000, ...test, setupFiles: setupFiles(test) } })) },
  });
}

/**
 * Debian's chromium against the exported pages (web/out, from `npx next build`) and the test
 * server. Each file has its own browser, site and servers on free ports, so files may run side
 * by side as far as the run's workers allow.
 */
export function browserProject(name: string, include: string[]): ProjectTest {
  // Polls wait as long as a loaded machine may need; a passing poll returns at once. In the full
  // run (test.sh), where every suite shares the machine, a failed page test gets one more run.
  return {
    name,
    include,
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    expect: { poll: { timeout: 10_000 } },
    // Tables whose rows run side by side (describe.concurrent) open at most three pages at once,
    // fewer where the whole run says the machine has no room for more (VELK_PAGES_AT_ONCE).
    maxConcurrency: Number(process.env.VELK_PAGES_AT_ONCE ?? 3),
    retry: process.env.VELK_TEST_RETRY ? Number(process.env.VELK_TEST_RETRY) : 0,
  };
}
