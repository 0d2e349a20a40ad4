// A test that failed and then passed on a retry is reported as passed by Vitest; this reporter
// names each one at the end of the run with the error of its first failed run, so a retry never
// hides a fault. test.sh gathers the "RETRIED" lines of every suite into its summary.
import type { Reporter, TestCase } from "vitest/node";

export default class RetryReporter implements Reporter {
  private readonly retried: TestCase[] = [];

  onTestCaseResult(test: TestCase) {
    if ((test.diagnostic()?.retryCount ?? 0) > 0) this.retried.push(test);
  }

  onTestRunEnd() {
    if (this.retried.length === 0) return;
    const lines = ["", "Retried tests (each failed at least once; the first error is shown):"];
    for (const test of this.retried) {
      const { state, errors } = test.result();
      const first = errors?.[0];
      const project = test.project.name ? `[${test.project.name}] ` : "";
      const where = `${project}${test.module.moduleId.replace(/^.*\/web\//, "web/")} > ${test.fullName}`;
      lines.push(`RETRIED ${state === "passed" ? "then passed" : "and failed"}: ${where}`);
      const text = first ? (first.stack || first.message || String(first)) : "(no error recorded)";
      // The test's own frames only: the runner's add nothing.
      const own = text.split("\n").filter((line) => !line.includes("/node_modules/"));
      for (const line of own.slice(0, 12)) lines.push(`    ${line}`);
    }
    process.stdout.write(lines.join("\n") + "\n");
  }
}
