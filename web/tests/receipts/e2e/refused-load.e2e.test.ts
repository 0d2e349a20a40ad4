// The record pages in Chromium when the server refuses the year's first list: the page says why
// in place of the table, with Retry, and a retry that is answered lists the rows.

import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openSignedIn } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-deposits-shots");
const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();

describe("a refused first load", () => {
  it.each([
    ["bank payments", "/bank-payments", "get_bank_payments", "BANK_PAYMENT"],
    ["bank receipts", "/bank-receipts", "get_bank_receipts", "BANK_RECEIPT"],
    ["bank daily deposits", "/bank-daily-deposits", "get_bank_daily_deposits", "BANK_DEPOSIT"],
  ])("of %s shows the refusal with Retry, and the retry lists the rows", async (name, path, command, kind) => {
    suite.server.script(command, { error: "database is locked" }, { times: 1 });
    const p = await openSignedIn(suite, "Admin", path);
    const error = p.locator('[data-slot="error-display"]');
    await error.getByText("database is locked").waitFor();
    expect(await error.getByRole("heading").textContent()).toBe(`Failed to load ${name}`);
    expect(await p.locator('[data-slot="page-loading"]').count()).toBe(0);
    if (kind === "BANK_PAYMENT") await saveShot(p, SHOTS, "refused-first-load.png");

    await error.getByRole("button", { name: "Retry" }).click();
    const rows = p.locator("tbody tr[data-row-id]");
    await rows.first().waitFor();
    expect(await error.count()).toBe(0);
    const ids = new Set(suite.server.recordStore.list(kind, YEAR).map((r) => String(r.id)));
    expect(ids.has((await rows.first().getAttribute("data-row-id"))!)).toBe(true);
    expect(suite.server.received({ command })).toHaveLength(2);
  });
});
