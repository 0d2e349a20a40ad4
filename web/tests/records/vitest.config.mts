import { defineConfig } from "vitest/config";

import { shared } from "../vitest-shared.mts";

// The record kinds catalogue and the DATA_CHANGED list merge: plain logic, no DOM.
export default defineConfig({
  ...shared,
  test: {
    name: "records",
    include: ["tests/records/**/*.test.ts"],
    environment: "node",
  },
});
