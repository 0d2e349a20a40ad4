import type { Page } from "playwright-core";
import { describe } from "vitest";

import { expect } from "../../support/browser";
import { createTimingTable, inlineRow, timingSuite } from "../../support/create-timings";

const suite = timingSuite();

const box = (p: Page, field: string) => inlineRow(p).locator(`input[data-field="${field}"]`).first();

describe("a deposit's create, whatever becomes of its answer", () => {
  createTimingTable(suite, {
    kind: "BANK_DEPOSIT",
    command: "create_bank_daily_deposit",
    route: "/bank-daily-deposits",
    year: 2025,
    storage: { "selected-year": "2025" },
    onMatch: "Create anyway",
    closeBy: "Cancel (Esc)",
    fill: async (p, tag) => {
      await p.getByRole("button", { name: "Add Record" }).click();
      await inlineRow(p).waitFor();
      await expect.poll(() => suite.server.received({ command: "get_next_slno" }).length).toBeGreaterThan(0);
      await box(p, "date").fill("060325");
      await box(p, "salesCashDate").click();
      await p.keyboard.type("050325");
      // The amount box shows its 0 until typed over: a click selects it a frame later.
      const amount = box(p, "amount");
      await amount.click();
      await expect.poll(() => amount.evaluate((e: HTMLInputElement) => e.selectionStart === 0 && e.selectionEnd === e.value.length)).toBe(true);
      await p.keyboard.type(String(300 + tag));
    },
    isTagged: (r, tag) => r.amount === 300 + tag && r.salesCashDate === "2025-03-05",
  });
});
