import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, newDouble, saveShot, shotsDir } from "../../support/browser";
import { signIn, toast } from "../../nav/e2e/session";

// The inline row's messages on the three record pages (one row component serves them all).
const SHOTS = shotsDir("velk-receipts-shots");
const suite = browserSuite({ server: { seed: true } });

type RecordPage = "/bank-receipts" | "/bank-payments" | "/bank-daily-deposits";

async function openNewRow(path: RecordPage): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600, timezoneId: "America/New_York", storage: { "selected-year": "2025" } });
  await signIn(p, suite.site.url, "Admin", path);
  await p.getByRole("button", { name: "Add Record" }).click();
  await inlineRow(p).waitFor();
  return p;
}

const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();
// A field's message: in a tooltip over the box, or (sales cash days) under it.
const message = (p: Page, text: string) => p.locator('[data-testid="field-error"], [data-slot="field-error"]').filter({ hasText: text });
// Toasts are drawn a task after they are asked for: once a task queued later has run, every
// toast asked for before it is on the page.
const toastsDrawn = (p: Page) => p.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));

async function chooseType(p: Page, type: string) {
  await box(p, "paymentType").click();
  await p.getByRole("option", { name: type, exact: true }).click();
}

describe("the inline row's messages", () => {
  it.each<[string, RecordPage]>([
    ["receipts", "/bank-receipts"],
    ["payments", "/bank-payments"],
  ])("%s: CHEQUE NO's required message goes once TT makes it optional, and comes back under CHEQUE once left", async (_name, path) => {
    const p = await openNewRow(path);
    await box(p, "chequeNo").focus();
    await p.keyboard.press("Tab"); // stays, and says why
    await message(p, "Cheque Number is required").waitFor();
    expect(await box(p, "chequeNo").getAttribute("aria-invalid")).toBe("true");
    await chooseType(p, "TT");
    await message(p, "Cheque Number is required").waitFor({ state: "detached" });
    expect(await box(p, "chequeNo").getAttribute("aria-invalid")).toBe("false");
    await saveShot(p, SHOTS, `${path.slice(1)}-tt-no-cheque-message.png`);
    // Back under CHEQUE the field says nothing until it is left again.
    await chooseType(p, "CHEQUE");
    await box(p, "chequeNo").focus();
    await p.keyboard.press("Tab");
    await message(p, "Cheque Number is required").waitFor();
  });

  // A cheque row's CHEQUE NO left empty, then Enter pressed twice.
  const chequeNoLeftEmpty = async (p: Page) => {
    await box(p, "chequeNo").focus();
    await p.keyboard.press("Tab");
    await message(p, "Cheque Number is required").waitFor();
  };
  const enterTwice = async (p: Page) => {
    await p.keyboard.press("Enter");
    await p.keyboard.press("Enter");
  };

  it.each<[string, RecordPage, (p: Page) => Promise<void>, (p: Page) => Promise<void>]>([
    [
      "deposits: each box left saves",
      "/bank-daily-deposits",
      async (p) => {
        await box(p, "date").fill("050325");
        await box(p, "salesCashDate").click();
        await box(p, "amount").click(); // the sales cash date is missing
        await message(p, "Sales Cash Date is required").waitFor();
      },
      async (p) => {
        await box(p, "date").click();
        await box(p, "amount").click();
      },
    ],
    [
      "receipts: Enter saves",
      "/bank-receipts",
      chequeNoLeftEmpty,
      enterTwice,
    ],
    [
      "payments: Enter saves",
      "/bank-payments",
      chequeNoLeftEmpty,
      enterTwice,
    ],
  ])('%s: saves tried while a message shows say "Some fields need attention" once', async (name, path, showMessage, tryTwice) => {
    const p = await openNewRow(path);
    await showMessage(p);
    await tryTwice(p);
    await toast(p, "Some fields need attention").first().waitFor();
    await toastsDrawn(p);
    expect(await toast(p, "Some fields need attention").count()).toBe(1);
    await saveShot(p, SHOTS, `${path.slice(1)}-needs-attention-once.png`);
  });

  it("payments: Add Record again while the new row holds typing not yet saved keeps that row, and says why", async () => {
    const p = await openNewRow("/bank-payments");
    await box(p, "pvNo").fill("4417");
    const open = await inlineRow(p).elementHandle();
    await p.getByRole("button", { name: "Add Record" }).click();
    await toast(p, "A new record is already open").waitFor();
    expect(await open!.evaluate((row) => row.isConnected)).toBe(true);
    expect(await box(p, "pvNo").inputValue()).toBe("4417");
    // Focus goes back into the row that waits for Enter or Esc.
    await expect.poll(() => p.evaluate(() => document.activeElement?.closest('tr[data-slot="inline-row"]') !== null)).toBe(true);
  });
});
