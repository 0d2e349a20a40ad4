import type { Page } from "playwright-core";
import { describe } from "vitest";

import { expect } from "../../support/browser";
import { createTimingTable, inlineRow, timingSuite } from "../../support/create-timings";

const suite = timingSuite();
const YEAR = new Date().getFullYear();

const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();
const memoryBox = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"] input`).first();

describe("a TT receipt's create, whatever becomes of its answer", () => {
  createTimingTable(suite, {
    kind: "BANK_RECEIPT",
    command: "create_bank_receipt",
    route: "/bank-receipts",
    year: YEAR,
    onMatch: "Create anyway",
    fill: async (p, tag) => {
      await p.getByRole("button", { name: "Add Record" }).click();
      await inlineRow(p).waitFor();
      // The serial number has come: the create carries it.
      await expect.poll(() => suite.server.received({ command: "get_next_slno" }).length).toBeGreaterThan(0);
      await box(p, "paymentType").click();
      await p.getByRole("option", { name: "TT" }).click();
      await memoryBox(p, "party").fill(`Timing Trading ${tag}`);
      await box(p, "amount").fill("640");
      await box(p, "amount").focus();
    },
    isTagged: (r, tag) => r.party === `Timing Trading ${tag}`,
  });
});

