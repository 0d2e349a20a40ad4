// The history views against the test server: one log request per record for a table of cells,
// the popover's undo through the server, and the reloads a DATA_CHANGED causes.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { callApi, mount, openHarness } from "../harness/serve";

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
// Two requests in turn on the page's connection: the first is answered once the page has handled
// what the server sent before it, the second reaches the server behind what that handling sent.
async function settle(page: Page) {
  await callApi(page, "getCurrentUser");
  await callApi(page, "getCurrentUser");
}


interface Made {
  id: number;
}

// Two payments of the admin with a log each: created, then amount and description changed.
async function makePayments(page: Page): Promise<number[]> {
  const year = new Date().getFullYear();
  const ids: number[] = [];
  for (const [pvNo, party] of [["T-901", "Acme"], ["T-902", "City Power"]]) {
    const made = await callApi<Made>(page, "createBankPayment", { year, pvNo, paymentType: "TT", pvDate: `${year}-01-05`, party, description: "Rent", amount: 100 });
    await callApi(page, "updateBankPayment", made.id, { amount: 250 });
    await callApi(page, "updateBankPayment", made.id, { description: "Rent May" });
    ids.push(made.id);
  }
  await suite.server.control("clear-received");
  return ids;
}

async function mountPayments(page: Page, ids: number[]) {
  const records = ids.map((id) => ({ id, amount: 250, description: "Rent May", bankEntry: "", party: "Acme" }));
  await mount(page, "history", { entityType: "BANK_PAYMENT", records, fields: ["amount", "description", "bankEntry"] });
  await page.locator(`[data-cell="${ids[0]}:amount"] [data-testid="history-icon"]`).waitFor();
  // Each cell loads a moment after it shows.
  await expect.poll(() => ids.every((id) => requestsFor(id) > 0)).toBe(true);
  await settle(page);
}

const requestsFor = (id: number) => logRequests().filter((r) => r.params.entityId === id).length;

describe("cell history", () => {
  it("asks once per record, shows the icon only where the field changed, and never on a Tally flag", { retry: 0 }, async () => {
    const page = await openHarness(suite.browser, suite.server, "1234");
    const ids = await makePayments(page);
    await mountPayments(page, ids);
    expect(logRequests().map((r) => r.params.entityId).sort()).toEqual([...ids].sort());
    expect(await page.locator(`[data-cell="${ids[0]}:description"] [data-testid="history-icon"]`).count()).toBe(1);
    expect(await page.locator(`[data-cell="${ids[0]}:bankEntry"] [data-testid="history-icon"]`).count()).toBe(0);

    await page.locator(`[data-cell="${ids[0]}:amount"]`).hover();
    const popover = page.getByTestId("cell-history");
    await popover.getByText("History: amount").waitFor();
    // The creation and the change both name the amount.
    expect(await popover.getByTestId("cell-history-entry").count()).toBe(2);
    expect(await popover.innerText()).toMatch(/100\s*→\s*250/);
    await saveShot(page, SHOTS, "cell-history-popover.png");
  });

  it("undo goes to the server, which changes the record and pushes DATA_CHANGED; the record's cells reload", async () => {
    const page = await openHarness(suite.browser, suite.server, "1234");
    const [id, other] = await makePayments(page);
    await mountPayments(page, [id, other]);
    await page.evaluate(() => {
      const w = window as unknown as { changes: unknown[] };
      w.changes = [];
      window.addEventListener("DATA_CHANGED", (e) => w.changes.push((e as CustomEvent).detail));
    });

    expect([requestsFor(id), requestsFor(other)]).toEqual([1, 1]);

    // The record's last change is its description's: that cell's history offers its Undo.
    await page.locator(`[data-cell="${id}:description"]`).hover();
    await page.getByRole("button", { name: "Undo last change" }).click();
    await page.getByText("Action undone").waitFor();
    const [undo] = suite.server.received({ command: "undo_action" });
    expect(undo.params).toMatchObject({ entityType: "BANK_PAYMENT", entityId: id });
    // The record's last change (its description) is undone on the server.
    const stored = (await suite.server.control("records", { kind: "BANK_PAYMENT" })) as Array<{ id: number; description: string }>;
    expect(stored.find((r) => r.id === id)?.description).toBe("Rent");
    const changes = (await page.evaluate(() => (window as unknown as { changes: unknown[] }).changes)) as Array<Record<string, unknown>>;
    expect(changes).toContainEqual(expect.objectContaining({ type: "BankPayment", action: "update", id }));

    await settle(page);
    // The undo's own check of the log and the write path's note of the change it acts on, then
    // one reload for the undo and one for the server's event, shared by the record's cells; the
    // other record is not asked for again.
    expect(requestsFor(id)).toBe(5);
    expect(requestsFor(other)).toBe(1);
    await page.mouse.move(600, 600);
    await page.locator(`[data-cell="${id}:description"]`).hover();
    // Created, changed, and now undone.
    await expect.poll(() => page.getByTestId("cell-history-entry").count()).toBe(3);

    // The kind's own spelling is not the entity name: the history does not listen to it.
    suite.server.push("DATA_CHANGED", { type: "BANK_PAYMENT", action: "update", id });
    await settle(page);
    expect(requestsFor(id)).toBe(5);
  });

  it("an undo the server refuses shows its message and reloads nothing", async () => {
    const admin = await openHarness(suite.browser, suite.server, "1234");
    const ids = await makePayments(admin);
    const clerk = await openHarness(suite.browser, suite.server, "5678");
    await mountPayments(clerk, ids);
    const before = requestsFor(ids[0]);
    await clerk.locator(`[data-cell="${ids[0]}:description"]`).hover();
    await clerk.getByRole("button", { name: "Undo last change" }).click();
    await clerk.getByText("Only an administrator can undo or redo another user's change").waitFor();
    await settle(clerk);
    // Only the write path's check of the log, which is also its note of the change it acts on.
    expect(requestsFor(ids[0])).toBe(before + 1);
  });

  it("a failed reload is one toast for the record's cells, and the cells keep what they showed", async () => {
    const page = await openHarness(suite.browser, suite.server, "1234");
    const ids = await makePayments(page);
    await mountPayments(page, ids);
    suite.server.script("get_audit_logs", { error: "History store offline" }, { times: 1 });
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", id: ids[0] });
    await page.getByText("History store offline").first().waitFor();
    await settle(page);
    expect(await page.getByText("History store offline").count()).toBe(1);
    expect(await page.locator(`[data-cell="${ids[0]}:amount"] [data-testid="history-icon"]`).count()).toBe(1);
  });
});

describe("record history dialog", () => {
  it("shows the timeline limited to the columns the user may see", async () => {
    suite.server.script("get_audit_logs", { result: LOG });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mount(page, "history", { entityType: "BANK_PAYMENT", records: RECORDS, fields: ["description"], visibleFields: ["description", "party", "bankEntry"] });
    // The cells' own loads (sent a moment after they show) are made before the count below.
    await expect.poll(() => RECORDS.every((r) => logRequests().some((q) => q.params.entityId === r.id))).toBe(true);
    await settle(page);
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
    await saveShot(page, SHOTS, "record-history-dialog.png");

    // The dialog loads by itself (no cache); the record's cell reloads through the page cache.
    const before = logRequests().length;
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: { id: 1 } });
    await settle(page);
    expect(logRequests().length).toBe(before + 2);

    // Undo acts on the record's latest change in the whole log: the description's, listed, is
    // offered; a later one in a column this user cannot see is not, and the dialog says why.
    const undo = dialog.getByRole("button", { name: "Undo", exact: true });
    expect(await undo.isEnabled()).toBe(true);
    suite.server.clearScripts("get_audit_logs");
    suite.server.script("get_audit_logs", { result: [...LOG, { id: "a5", action: "UPDATE", diff: { amount: { old: 250, new: 300 } }, createdAt: "2024-01-08T10:00:00" }] });
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: { id: 1 } });
    await dialog.getByTestId("undo-off").filter({ hasText: "in a column you cannot see" }).waitFor();
    expect(await undo.isEnabled()).toBe(false);
    expect(await dialog.innerText()).not.toContain("Amount:");
    expect(suite.server.received({ command: "undo_action" })).toHaveLength(0);
  });
});

describe("documents and the activity feed in the history views", () => {
  it("shows a change of documents on the DOCS cell and in the dialog as tiles that open the viewer, and tells the feed of every undo and redo", async () => {
    const page = await openHarness(suite.browser, suite.server, "1234");
    const [id] = await makePayments(page);
    // Two stored documents of the demonstration: one listed as a bare path before the change, the
    // other added by it.
    const paths = (suite.server.recordStore.list("BANK_PAYMENT") as Array<{ documents?: Array<{ path: string }> }>)
      .flatMap((r) => r.documents ?? [])
      .map((d) => d.path)
      .slice(0, 2);
    expect(paths).toHaveLength(2);
    // The documents' change is the record's latest, so that the DOCS cell offers its Undo.
    const docsChange = { id: "d1", action: "DOCUMENT_ADD", diff: { documents: { old: [paths[0]], new: [{ path: paths[1], type: "PAYMENT_VOUCHER" }] } }, createdAt: "2024-01-10T11:00:00" };
    // A long log, so that the dialog stands at its greatest height.
    const updates = Array.from({ length: 30 }, (_, i) => ({ id: `u${i}`, action: "UPDATE", diff: { amount: { old: i, new: i + 1 } }, createdAt: "2024-01-09T08:00:00" }));
    suite.server.script("get_audit_logs", { result: [...LOG, docsChange, ...updates] });
    await page.evaluate(() => {
      const w = window as unknown as { refreshes: number };
      w.refreshes = 0;
      window.addEventListener("ACTIVITY_REFRESH", () => w.refreshes++);
    });
    const refreshes = () => page.evaluate(() => (window as unknown as { refreshes: number }).refreshes);
    // A user limited to AMOUNT still sees the documents, whose column every table shows.
    await mount(page, "history", { entityType: "BANK_PAYMENT", records: [{ id, amount: 250, party: "Acme" }], fields: ["amount", "docs"], visibleFields: ["amount"] });

    const docsCell = page.locator(`[data-cell="${id}:docs"]`);
    await docsCell.locator('[data-testid="history-icon"]').waitFor();
    await docsCell.hover();
    const popover = page.getByTestId("cell-history");
    await popover.getByText("History: docs").waitFor();
    const tiles = popover.getByTestId("document-preview-tile").getByRole("button");
    expect(await tiles.count()).toBe(2);
    await saveShot(page, SHOTS, "cell-history-documents.png");
    await tiles.nth(1).click();
    await page.getByTestId("document-viewer").waitFor();
    await page.keyboard.press("Escape");
    await page.getByTestId("document-viewer").waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Undo last change" }).click();
    await page.getByText("Action undone").waitFor();
    expect(await refreshes()).toBe(1);
    await page.mouse.move(900, 700);
    // The log now shows the change undone, so that the dialog's Redo names it.
    const undoLine = { id: "d1-undo", action: "UNDO", diff: { documents: { old: docsChange.diff.documents.new, new: docsChange.diff.documents.old } }, createdAt: "2024-01-10T12:00:00" };
    suite.server.clearScripts("get_audit_logs");
    suite.server.script("get_audit_logs", { result: [undoLine, ...LOG, { ...docsChange, isUndone: true }, ...updates] });

    // The view density's zoom: the dialog still takes at most 80 % of the window.
    await page.evaluate(() => {
      document.documentElement.style.setProperty("zoom", "1.125");
      document.documentElement.style.setProperty("--app-zoom", "1.125");
    });
    await page.locator(`[data-row="${id}"]`).getByText("View History").click();
    const dialog = page.getByTestId("record-history");
    await dialog.getByText("Initial record created.").waitFor();
    const entry = dialog.getByTestId("history-entry").filter({ hasText: "Docs Added" });
    expect(await entry.innerText()).toContain("Documents:");
    expect(await entry.getByTestId("document-preview-tile").getByRole("button").count()).toBe(2);
    const share = await dialog.evaluate((el) => el.getBoundingClientRect().height / window.innerHeight);
    expect(share).toBeGreaterThan(0.7);
    expect(share).toBeLessThanOrEqual(0.801);
    await saveShot(page, SHOTS, "record-history-documents.png");

    await dialog.getByRole("button", { name: "Redo" }).click();
    await page.getByText("Action redone").waitFor();
    expect(await refreshes()).toBe(2);
  });
});
