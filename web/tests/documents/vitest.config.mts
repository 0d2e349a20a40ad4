import { defineConfig } from "vitest/config";

import { shared } from "../vitest-shared.mts";

// Document naming and attachment references. Names and previews carry record dates, so those
// also run in a zone west of UTC.
export default defineConfig({
  ...shared,
  test: {
    projects: [
      {
        ...shared,
        test: {
          name: "documents (Asia/Dubai)",
          include: ["tests/documents/**/*.test.ts"],
          environment: "node",
          env: { TZ: "Asia/Dubai" },
        },
      },
      {
        ...shared,
        test: {
          name: "document dates (America/New_York)",
          include: ["tests/documents/naming.test.ts", "tests/documents/preview.test.ts"],
          environment: "node",
          env: { TZ: "America/New_York" },
        },
      },
    ],
  },
});
