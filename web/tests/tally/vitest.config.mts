import { browserProject, projects } from "../vitest-shared.mts";

// Tally flags, voucher preview helpers, ledger search, the ledger cache and its hook (in jsdom). The flag rules compare
// record dates, so those run east and west of UTC. The picker and posting pieces run in Chromium.
export default projects(
  { name: "tally (Asia/Dubai)", include: ["tests/tally/**/*.test.ts"], exclude: ["tests/tally/e2e/**"], environment: "node", env: { TZ: "Asia/Dubai" } },
  { name: "tally hook", include: ["tests/tally/**/*.test.tsx"], exclude: ["tests/tally/e2e/**"], environment: "jsdom" },
  {
    name: "tally dates (America/New_York)",
    include: ["tests/tally/flags.test.ts", "tests/tally/voucher.test.ts"],
    environment: "node",
    env: { TZ: "America/New_York" },
  },
  browserProject("tally browser", ["tests/tally/e2e/**/*.e2e.test.ts"]),
);
