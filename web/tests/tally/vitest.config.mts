import { defineConfig } from "vitest/config";

import { shared } from "../vitest-shared.mts";

// Tally flags, voucher preview helpers, ledger search, the ledger cache and its hook (in jsdom). The flag rules compare
// record dates, so those run east and west of UTC.
export default defineConfig({
  ...shared,
  test: {
    projects: [
      {
        ...shared,
        test: { name: "tally (Asia/Dubai)", include: ["tests/tally/**/*.test.ts"], environment: "node", env: { TZ: "Asia/Dubai" } },
      },
      {
        ...shared,
        test: { name: "tally hook", include: ["tests/tally/**/*.test.tsx"], environment: "jsdom" },
      },
      {
        ...shared,
        test: {
          name: "tally dates (America/New_York)",
          include: ["tests/tally/flags.test.ts", "tests/tally/voucher.test.ts"],
          environment: "node",
          env: { TZ: "America/New_York" },
        },
      },
    ],
  },
});
