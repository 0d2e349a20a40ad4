import type { Page } from "playwright-core";
import { describe } from "vitest";

import { browserSuite, expect } from "../../support/browser";
import { createTimingTable, inlineRow } from "../../support/create-timings";

const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const YY = String(YEAR).slice(2);

const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();

describe("a payment's create, whatever becomes of its answer", () => {
  createTimingTable(suite, {
    kind: "BANK_PAYMENT",
    command: "create_bank_payment",
    route: "/bank-payments",
    year: YEAR,
    // PV no. and cheque no. are unique: another user's identical payment leaves none to create.
    onMatch: "Keep it",
    fill: async (p, tag) => {
      await p.getByRole("button", { name: "Add Record" }).click();
      await inlineRow(p).waitFor();
      // The serial number has come: the create carries it.
      await expect.poll(() => suite.server.received({ command: "get_next_slno" }).length).toBeGreaterThan(0);
      await box(p, "pvNo").fill(`88${tag}3`);
      await box(p, "pvDate").fill(`0604${YY}`);
      await box(p, "chequeNo").fill(`77${tag}3`);
      await box(p, "chequeDate").fill(`0604${YY}`);
      await box(p, "chequeDate").focus();
    },
    isTagged: (r, tag) => r.pvNo === `88${tag}3`,
  });
});
