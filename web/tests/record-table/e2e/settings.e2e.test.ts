// The page settings dialog against the test server: stored document types locked, reads that
// answer late leaving the user's changes alone, and the writes of a save.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { callApi, mount, openHarness } from "../harness/serve";

const SHOTS = shotsDir("velk-record-table-shots");
const suite = browserSuite({ server: { seed: true } });

const RECORDS = [{ id: 7, pvNo: "123", pvDate: "2024-01-15", amount: 500 }];
const STORED = { id: "BANK_PAYMENT:PAYMENT_VOUCHER", mainType: "BANK_PAYMENT", documentType: "PAYMENT_VOUCHER", isRequired: true, namingFormat: "PV-{pvNo}-{date}", requiredFor: null };

interface SettingsStore {
  documentConfigs: Map<string, Map<string, unknown>>;
  pageConfigs: Map<string, unknown>;
}

// The server's stored settings for payments: one document type, restart off, cheque number
// required for cheques.
async function storeSettings(delayMs = 0) {
  const store = suite.server as unknown as SettingsStore;
  store.documentConfigs.set("BANK_PAYMENT", new Map([["PAYMENT_VOUCHER", STORED]]));
  store.pageConfigs.set("bank-payments", { tableId: "bank-payments", allowSavingWithoutDocs: true, slNoConfig: { restartEveryYear: false } });
  suite.server.settings.set("requiredFields:BANK_PAYMENT", JSON.stringify({ chequeNo: ["CHEQUE"] }));
  suite.server.settings.set("dateFormat", "dd/MM/yy");
  if (delayMs) {
    for (const command of ["get_document_configs", "get_page_config", "get_app_setting"]) await suite.server.control("delay", { command, ms: delayMs });
  }
}

const storedPayments = () => (suite.server as unknown as SettingsStore).documentConfigs.get("BANK_PAYMENT")!;

async function openDialog(page: Page) {
  await mount(page, "settings", { tableId: "bank-payments", data: RECORDS });
  await page.getByRole("button", { name: "Settings" }).click();
  return page.getByTestId("page-settings");
}

const box = (page: Page, label: string) => page.getByRole("checkbox", { name: label, exact: true });

describe("page settings", () => {
  it("a stored document type is ticked and disabled with its reason; the preview uses the first record", async () => {
    await storeSettings();
    const page = await openHarness(suite.browser, suite.server, "1234");
    const dialog = await openDialog(page);
    await expect.poll(() => box(page, "PAYMENT VOUCHER").getAttribute("data-state")).toBe("checked");
    expect(await box(page, "PAYMENT VOUCHER").isDisabled()).toBe(true);
    expect(await box(page, "INVOICE").isDisabled()).toBe(false);
    await dialog.getByTestId("stored-type-reason").waitFor();
    await dialog.getByRole("button", { name: /PAYMENT VOUCHER/ }).click();
    expect(await dialog.getByTestId("format-preview").innerText()).toBe("PV-123-15/01/24.pdf");
    expect(await box(page, "Restart Serial Number Every Year").getAttribute("data-state")).toBe("unchecked");
    expect(await dialog.getByTestId("req-box-chequeNo").innerText()).toContain("Cheque No");
    await saveShot(page, SHOTS, "page-settings.png");
  });

  it("changes made while the reads are out survive their late answers, and the save sends them", { retry: 0 }, async () => {
    await storeSettings(6000);
    const page = await openHarness(suite.browser, suite.server, "1234");
    const dialog = await openDialog(page);
    await dialog.getByRole("status").waitFor();
    expect(await dialog.getByRole("button", { name: "Save Settings" }).isDisabled()).toBe(true);
    await box(page, "INVOICE").click();
    await box(page, "Allow saving without uploading all required documents").click();
    await box(page, "PV Date").click();
    // The changes above were made while the reads were still out.
    expect(await dialog.getByRole("status").isVisible()).toBe(true);
    await dialog.getByRole("status").waitFor({ state: "detached", timeout: 15_000 });

    expect(await box(page, "PAYMENT VOUCHER").getAttribute("data-state")).toBe("checked");
    expect(await box(page, "INVOICE").getAttribute("data-state")).toBe("checked");
    expect(await box(page, "Allow saving without uploading all required documents").getAttribute("data-state")).toBe("unchecked");
    expect(await box(page, "PV Date").getAttribute("data-state")).toBe("checked");
    expect(await box(page, "Cheque No").getAttribute("data-state")).toBe("unchecked");

    await page.locator("#req-pvDate-TT").click();
    await dialog.getByRole("button", { name: "Save Settings" }).click();
    await page.getByText("Settings saved successfully").waitFor();
    await dialog.waitFor({ state: "detached" });

    // Only the type the user added is written; the stored one was not changed here.
    const docs = suite.server.received({ command: "save_document_config" }).map(({ params: { client_id, ...rest } }) => rest);
    expect(docs).toEqual([
      { mainType: "BANK_PAYMENT", documentType: "INVOICE", request: { namingFormat: "", isRequired: true, requiredFor: null } },
    ]);
    expect([...storedPayments().keys()]).toEqual(["PAYMENT_VOUCHER", "INVOICE"]);
    expect((suite.server as unknown as SettingsStore).pageConfigs.get("bank-payments")).toMatchObject({
      allowSavingWithoutDocs: false,
      slNoConfig: { restartEveryYear: false },
    });
    expect(JSON.parse(String(suite.server.settings.get("requiredFields:BANK_PAYMENT")))).toEqual({ pvDate: ["TT"] });
  });

  it("an answer for an earlier opening is dropped when the dialog was closed and opened again", { retry: 0 }, async () => {
    await storeSettings();
    // The first opening's read is answered only after the second opening has read its own.
    suite.server.script("get_document_configs", { swallow: true }, { times: 1 });
    storedPayments().clear();
    const page = await openHarness(suite.browser, suite.server, "1234");
    const dialog = await openDialog(page);
    const [early] = await suite.server.waitForCommand("get_document_configs");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("button", { name: "Settings" }).click();
    await suite.server.waitForCommand("get_document_configs", { count: 2 });
    await dialog.getByRole("status").waitFor({ state: "detached" });
    suite.server.sendRaw(JSON.stringify({ id: early.id, status: "success", result: [STORED] }), { to: early.conn });
    // A later request's answer comes behind the old one on the same connection.
    await callApi(page, "getCurrentUser");
    expect(await box(page, "PAYMENT VOUCHER").getAttribute("data-state")).toBe("unchecked");
  });

  it("a read that fails keeps Save disabled until a retry reads the settings, keeping the user's changes", async () => {
    await storeSettings();
    suite.server.script("get_page_config", { error: "Config store offline" }, { times: 1 });
    const page = await openHarness(suite.browser, suite.server, "1234");
    const dialog = await openDialog(page);
    await dialog.getByRole("alert").getByText("could not be loaded").waitFor();
    expect(await dialog.getByRole("button", { name: "Save Settings" }).isDisabled()).toBe(true);
    await box(page, "INVOICE").click();
    await dialog.getByRole("button", { name: "Retry" }).click();
    await dialog.getByRole("alert").waitFor({ state: "detached" });
    expect(await box(page, "INVOICE").getAttribute("data-state")).toBe("checked");
    expect(await box(page, "Restart Serial Number Every Year").getAttribute("data-state")).toBe("unchecked");
    expect(await dialog.getByRole("button", { name: "Save Settings" }).isDisabled()).toBe(false);
  });

  it("the server takes settings only from an administrator: a clerk's save is refused and the dialog stays", async () => {
    await storeSettings();
    const page = await openHarness(suite.browser, suite.server, "5678");
    const dialog = await openDialog(page);
    await expect.poll(() => box(page, "PAYMENT VOUCHER").getAttribute("data-state")).toBe("checked");
    await box(page, "INVOICE").click();
    await dialog.getByRole("button", { name: "Save Settings" }).click();
    await page.getByText("Admin access required").first().waitFor();
    expect(await dialog.isVisible()).toBe(true);
    expect([...storedPayments().keys()]).toEqual(["PAYMENT_VOUCHER"]);
  });

  it("a user who may not change settings sees them with Save disabled and Admins only", async () => {
    await storeSettings();
    const page = await openHarness(suite.browser, suite.server, "5678");
    await mount(page, "settings", { tableId: "bank-payments", data: RECORDS, canEdit: false });
    await page.getByRole("button", { name: "Settings" }).click();
    const dialog = page.getByTestId("page-settings");
    await dialog.getByText("Admins only").waitFor();
    expect(await dialog.getByRole("button", { name: "Save Settings" }).isDisabled()).toBe(true);
    expect(await box(page, "INVOICE").isDisabled()).toBe(true);
  });
});
