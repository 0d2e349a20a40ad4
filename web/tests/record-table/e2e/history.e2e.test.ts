// The history views against the test server: one log request per record for a table of cells,
// the popover's undo through the server, and the reloads a DATA_CHANGED causes.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, shotsDir } from "../../support/browser";
import { mount, openHarness } from "../harness/serve";

const SHOTS = shotsDir("velk-record-table-shots");
const suite = browserSuite({ server: { seed: true } });

const LOG = [
  { id: "a1", action: "CREATE", diff: null, createdAt: "2024-01-04T10:00:00", changedBy: "Admin" },
  { id: "a2", action: "UPDATE", diff: { amount: { old: 100, new: 250 } }, createdAt: "2024-01-05T14:03:07", changedBy: "Admin" },
  { id: "a3", action: "UPDATE", diff: JSON.stringify({ description: { old: "Rent", new: "Rent May" } }), createdAt: "2024-01-06T09:30:00" },
  { id: "a4", action: "TALLY_PDC", diff: { bankEntry: { old: "", new: "Yes" } }, createdAt: "2024-01-07T09:30:00" },
];

const RECORDS = [
  { id: 1, amount: 250, description: "Rent May", bankEntry: "Yes", party: "Acme" },
  { id: 2, amount: 90, description: "Power", bankEntry: "", party: "City Power" },
];

const logRequests = () => suite.server.received({ command: "get_audit_logs" });
const settle = (page: Page) => page.waitForTimeout(500);

async function mountTable(page: Page, extra: Record<string, unknown> = {}) {
  await mount(page, "history", { entityType: "BANK_PAYMENT", records: RECORDS, fields: ["amount", "description", "bankEntry"], ...extra });
  await page.locator('[data-cell="1:amount"] [data-testid="history-icon"]').waitFor();
  await settle(page);
}

describe("cell history", () => {
  it("asks once per record, shows the icon only where the field changed, and never on a Tally flag", async () => {
    suite.server.script("get_audit_logs", { result: LOG });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mountTable(page);
    expect(logRequests().map((r) => r.params.entityId).sort()).toEqual([1, 2]);
    expect(await page.locator('[data-cell="1:description"] [data-testid="history-icon"]').count()).toBe(1);
    expect(await page.locator('[data-cell="1:bankEntry"] [data-testid="history-icon"]').count()).toBe(0);

    await page.locator('[data-cell="1:amount"]').hover();
    const popover = page.getByTestId("cell-history");
    await popover.getByText("History: amount").waitFor();
    expect(await popover.getByTestId("cell-history-entry").count()).toBe(1);
    expect(await popover.innerText()).toContain("Jan 5, 14:03");
    await page.screenshot({ path: join(SHOTS, "cell-history-popover.png") });
  });

  it("undo goes to the server, reloads the record once, and the server's DATA_CHANGED reloads it once more", async () => {
    suite.server.script("get_audit_logs", { result: LOG });
    suite.server.script("undo_action", { result: { success: true } });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mountTable(page);
    expect(logRequests()).toHaveLength(2);

    await page.locator('[data-cell="1:amount"]').hover();
    await page.getByRole("button", { name: "Undo last change" }).click();
    const [undo] = await suite.server.waitForCommand("undo_action");
    expect(undo.params).toMatchObject({ entityType: "BANK_PAYMENT", entityId: 1 });
    await page.getByText("Action undone").waitFor();
    await settle(page);
    // Both shown cells of the record reload through one request.
    expect(logRequests()).toHaveLength(3);

    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", id: 1, data: { id: 1 } });
    await settle(page);
    expect(logRequests()).toHaveLength(4);
    expect(logRequests().at(-1)!.params.entityId).toBe(1);

    // The kind's own spelling is not the entity name: the history does not listen to it.
    suite.server.push("DATA_CHANGED", { type: "BANK_PAYMENT", action: "update", id: 1, data: { id: 1 } });
    await settle(page);
    expect(logRequests()).toHaveLength(4);
  });

  it("a refused undo shows the server's message and reloads nothing", async () => {
    suite.server.script("get_audit_logs", { result: LOG });
    suite.server.script("undo_action", { error: "Cannot undo another user's action" });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mountTable(page);
    await page.locator('[data-cell="1:amount"]').hover();
    await page.getByRole("button", { name: "Undo last change" }).click();
    await page.getByText("Cannot undo another user's action").waitFor();
    await settle(page);
    expect(logRequests()).toHaveLength(2);
  });

  it("a failed reload is one toast for the record's cells, and the cells keep what they showed", async () => {
    suite.server.script("get_audit_logs", { result: LOG }, { times: 2 });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mountTable(page);
    suite.server.script("get_audit_logs", { error: "History store offline" }, { times: 1 });
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", id: 1 });
    await page.getByText("History store offline").first().waitFor();
    await settle(page);
    expect(await page.getByText("History store offline").count()).toBe(1);
    expect(await page.locator('[data-cell="1:amount"] [data-testid="history-icon"]').count()).toBe(1);
  });
});

describe("record history dialog", () => {
  it("shows the timeline limited to the columns the user may see", async () => {
    suite.server.script("get_audit_logs", { result: LOG });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mount(page, "history", { entityType: "BANK_PAYMENT", records: RECORDS, fields: ["description"], visibleFields: ["description", "party", "bankEntry"] });
    await page.locator('[data-row="1"]').getByText("View History").click();
    const dialog = page.getByTestId("record-history");
    await dialog.getByText("History for Acme").waitFor();
    await dialog.getByText("Initial record created.").waitFor();
    const text = await dialog.innerText();
    expect(text).toContain("Description:");
    expect(text).toContain("Jan 6, 2024 09:30:00");
    expect(text).not.toContain("Amount:");
    expect(text).toContain("TALLY_PDC");
    expect(text).not.toContain("Bank Entry");
    await page.screenshot({ path: join(SHOTS, "record-history-dialog.png") });

    // The dialog loads by itself (no cache); the record's cell reloads through the page cache.
    const before = logRequests().length;
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: { id: 1 } });
    await settle(page);
    expect(logRequests().length).toBe(before + 2);
  });
});
