// A payment's create as the user makes it on the payments page: the add row filled with values
// marked by a tag, shared by the tables that drive a record's create.
import type { Page } from "playwright-core";

import { expect, type BrowserSuite } from "./browser";
import { inlineRow, type CreatePath } from "./create-timings";

const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();

export function paymentCreate(suite: BrowserSuite, year: number): CreatePath {
  const yy = String(year).slice(2);
  return {
    kind: "BANK_PAYMENT",
    command: "create_bank_payment",
    route: "/bank-payments",
    year,
    // PV no. and cheque no. are unique: another user's identical payment leaves none to create.
    onMatch: "Keep it",
    fill: async (p, tag) => {
      await p.getByRole("button", { name: "Add Record" }).click();
      await inlineRow(p).waitFor();
      // The serial number has come: the create carries it.
      await expect.poll(() => suite.server.received({ command: "get_next_slno" }).length).toBeGreaterThan(0);
      await box(p, "pvNo").fill(`88${tag}3`);
      await box(p, "pvDate").fill(`0604${yy}`);
      await box(p, "chequeNo").fill(`77${tag}3`);
      await box(p, "chequeDate").fill(`0604${yy}`);
      await box(p, "chequeDate").focus();
    },
    isTagged: (r, tag) => r.pvNo === `88${tag}3`,
  };
}
