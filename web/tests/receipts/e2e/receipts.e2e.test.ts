
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, newDouble, saveShot, shotsDir } from "../../support/browser";
import { holdReconnect, reconnectPage } from "../../support/create-timings";
import { receivedSoFar, signIn, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-receipts-shots");
const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const YY = String(YEAR).slice(2);

// A signed-in window on the receipts page, its clock in New York (west of UTC).
async function openReceipts(who: "Admin" | "Clerk" = "Admin", { clock = false } = {}): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600, timezoneId: "America/New_York" });
  if (clock) await p.clock.install();
  await signIn(p, suite.site.url, who, "/bank-receipts");
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

const received = (command: string) => suite.server.received({ command });
const stored = () => suite.server.recordStore.list("BANK_RECEIPT", YEAR) as Record<string, unknown>[];
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();
const memoryBox = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"] input`).first();

async function newRow(p: Page) {
  await p.getByRole("button", { name: "Add Record" }).click();
  await inlineRow(p).waitFor();
  // The serial number has arrived.
  await expect.poll(() => received("get_next_slno").length).toBeGreaterThan(0);
}

describe("the bank receipts page", () => {
  it("adds a cheque receipt: BILL NO 0123 is kept as 123, the narration fills, and no flag is sent", async () => {
    const p = await openReceipts();
    await newRow(p);
    await box(p, "chequeNo").fill("4711");
    await box(p, "chequeDate").fill(`0103${YY}`);
    await memoryBox(p, "party").fill("Northwind Traders");
    await box(p, "amount").fill("05");
    await expect.poll(() => box(p, "amount").inputValue()).toBe("5");
    await box(p, "amount").fill("1500");
    await box(p, "depDate").fill(`0203${YY}`);
    await box(p, "billNo").fill("0123");
    await expect.poll(() => box(p, "billNo").inputValue()).toBe("123");
    await expect.poll(() => box(p, "narration").textContent()).toBe(`CHQ# 004711 DT: 01/03/${YY} RECEIVED FROM Northwind Traders DEPOSITED ON 02/03/${YY} AED 1,500.00`);
    await expect.poll(() => inlineRow(p).locator('td[data-column-id="bankEntry"] *').count()).toBe(0);
    await saveShot(p, SHOTS, "receipts-add-row.png");
    await box(p, "billNo").press("Enter");
    await toast(p, "Created").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    const request = received("create_bank_receipt")[0].params.request as Record<string, unknown>;
    expect(request).toMatchObject({ chequeNo: "004711", billNo: "123", amount: 1500, paymentType: "CHEQUE", depDate: `${YEAR}-03-02T00:00:00.000Z`, year: YEAR });
    expect(request).not.toHaveProperty("bankEntry");
    expect(request).not.toHaveProperty("bankReconciled");
    const created = stored().find((r) => r.chequeNo === "004711")!;
    await expect.poll(() => p.locator(`tr[data-row-id="${created.id}"] td[data-column-id="billNo"]`).textContent()).toBe("123");
    await saveShot(p, SHOTS, "receipts-added.png");
  });

  it("stores a TT receipt once when the answer to its create is lost: the row closes on the stored record", { retry: 0, timeout: 120_000 }, async () => {
    const p = await openReceipts("Admin", { clock: true });
    // The server stores the create, then the connection drops before the answer goes out.
    suite.server.script("create_bank_receipt", { swallow: true, terminateAfter: true }, { times: 1 });
    await holdReconnect(suite.server);
    const before = stored().length;
    await newRow(p);
    await box(p, "paymentType").click();
    await p.getByRole("option", { name: "TT" }).click();
    // CHEQUE was left empty while the type was still CHEQUE: checked again, it is not required.
    await box(p, "chequeNo").focus();
    await p.keyboard.press("Tab");
    await memoryBox(p, "party").fill("Lost Answer Trading");
    await box(p, "amount").fill("640");
    await box(p, "amount").press("Enter");
    await toast(p, "Connection closed").waitFor();
    // The user saves again at once, while the page connects again.
    // (The row may have closed on the stored record already: the key goes to the page then.)
    await p.keyboard.press("Enter");
    // The list read as soon as the connection is back holds it: nothing waits for the server's own wait.
    await reconnectPage(p, suite.server, { clock: true });
    await toast(p, "It was stored before the connection dropped.").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    const made = stored().filter((r) => r.party === "Lost Answer Trading");
    expect(made).toHaveLength(1);
    expect(stored()).toHaveLength(before + 1);
    expect(received("create_bank_receipt")).toHaveLength(1);
    await expect.poll(() => p.locator(`tr[data-row-id="${made[0].id}"]`).count()).toBe(1);
    await saveShot(p, SHOTS, "receipts-lost-create.png");
    // A reconnection and the year's list read again, on a shared machine.
  });

  it("blocks a DEP. DATE outside the working year", async () => {
    const p = await openReceipts();
    await newRow(p);
    await box(p, "chequeNo").fill("4712");
    await box(p, "chequeDate").fill(`0103${YY}`);
    await box(p, "depDate").fill(`3112${String(YEAR - 1).slice(2)}`);
    await box(p, "depDate").press("Enter");
    await expect.poll(() => p.getByText(`Date must be within the selected year ${YEAR}`).count()).toBeGreaterThan(0);
    await receivedSoFar(suite.server);
    expect(received("create_bank_receipt")).toHaveLength(0);
  });

  it("asks before closing a new row on Escape once its serial number is in", async () => {
    const p = await openReceipts();
    await newRow(p);
    await expect.poll(() => box(p, "chequeNo").evaluate((el) => el === document.activeElement)).toBe(true);
    await p.keyboard.press("Escape");
    await p.getByRole("alertdialog").or(p.getByRole("dialog")).filter({ hasText: "Unsaved Changes" }).waitFor();
    await saveShot(p, SHOTS, "receipts-escape-new.png");
  });

  it('says "Cheque no. already exists" for a cheque of the year', async () => {
    const p = await openReceipts();
    const taken = stored().find((r) => typeof r.chequeNo === "string" && r.chequeNo !== "")!.chequeNo as string;
    await newRow(p);
    await box(p, "chequeNo").fill(String(Number(taken)));
    await box(p, "chequeNo").press("Tab");
    await expect.poll(() => box(p, "chequeNo").inputValue()).toBe(taken);
    await expect.poll(() => p.getByText("Cheque no. already exists").count()).toBeGreaterThan(0);
    await box(p, "chequeNo").focus();
    await p.keyboard.press("Enter");
    await receivedSoFar(suite.server);
    expect(received("create_bank_receipt")).toHaveLength(0);
  });

  it("matches receipts with Tally: a filtered Clear keeps hidden ones selected, and the applied ones update", async () => {
    const p = await openReceipts();
    const open = stored().filter((r) => r.bankEntry !== "Yes" && r.paymentType !== "CASH");
    expect(open.length).toBeGreaterThan(2);
    await p.getByRole("button", { name: "Check with Tally" }).click();
    const dialog = p.locator('[data-slot="tally-match-dialog"]');
    const footer = dialog.locator('[data-slot="match-footer"]');
    await expect.poll(() => footer.textContent(), { timeout: 10_000 }).toMatch(/^(\d+) of \1 matched receipts selected/);
    const n = Number((await footer.textContent())!.split(" ")[0]);
    expect(n).toBeGreaterThan(0);
    await saveShot(p, SHOTS, "tally-match-open.png");

    await dialog.getByRole("combobox", { name: "Filter by payment type" }).click();
    await p.getByRole("option", { name: "Tt" }).click();
    const visibleTT = await dialog.locator("tbody tr[data-receipt-id]").count();
    expect(visibleTT).toBeGreaterThan(0);
    await dialog.getByRole("button", { name: "Clear" }).click();
    const selectedTile = dialog.locator('[data-tile="Selected"] .text-2xl');
    await expect.poll(() => selectedTile.textContent()).toBe(String(n - visibleTT));
    await expect.poll(() => footer.textContent()).toMatch(new RegExp(`^${n - visibleTT} of ${n} matched`));
    await saveShot(p, SHOTS, "tally-match-filtered.png");

    await dialog.getByRole("button", { name: `Confirm (${n - visibleTT})` }).click();
    await toast(p, `Applied ${n - visibleTT} · skipped 0 · failed 0`).waitFor();
    await dialog.waitFor({ state: "detached" });
    const applied = (received("confirm_tally_match")[0].params.request as { rows: { entityId: number }[] }).rows.map((r) => r.entityId);
    expect(applied).toHaveLength(n - visibleTT);
    for (const id of applied) expect(suite.server.recordStore.list("BANK_RECEIPT", YEAR).find((r) => r.id === id)!.bankEntry).toBe("Yes");
    const shown = p.locator(`tr[data-row-id="${applied[0]}"]`);
    if ((await shown.count()) > 0) await expect.poll(() => shown.locator('td[data-column-id="bankEntry"] [role="checkbox"]').getAttribute("data-state")).toBe("checked");
  });

  it('shows "Check with Tally" disabled for a clerk, titled "Admins only"', async () => {
    const p = await openReceipts("Clerk");
    const button = p.getByRole("button", { name: "Check with Tally" });
    await button.waitFor();
    expect(await button.isDisabled()).toBe(true);
    expect(await button.locator("xpath=..").getAttribute("title")).toBe("Admins only");
  });
});
