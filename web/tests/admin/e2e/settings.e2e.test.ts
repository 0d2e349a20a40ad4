import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { browserSuite, expect } from "../../support/browser";
import { openAs, sentSoFar, shot, toast } from "./window";

const suite = browserSuite({ server: { seed: true } });
const saveButton = (p: Page) => p.getByRole("button", { name: "Save Settings" });
const tallyCard = (p: Page) => p.locator('[data-slot="tally-settings-card"]');
const settingsPage = async () => {
  const p = await openAs(suite, "Admin", "/admin/settings");
  await p.getByRole("heading", { name: "App Settings" }).waitFor();
  return p;
};

describe("settings page", () => {
  it("a failed load of one value shows Retry and keeps Save off; the other value is applied and never overwritten", async () => {
    suite.server.settings.set("maxSalesCashDateDays", "9");
    suite.server.script("get_app_setting", { error: "Settings store is busy" }, { times: 1 });
    const p = await settingsPage();
    await p.locator('[data-slot="load-error"]', { hasText: "Settings store is busy" }).waitFor();
    expect(await saveButton(p).isDisabled()).toBe(true);
    // The first read asked for the days, and failed; the date format was read on its own.
    expect(await p.locator("#dateFormat").textContent()).toBe("dd/MM/yyyy");
    // Not the default in its place: a value that was not read is not shown.
    expect(await p.locator("#maxSalesCashDateDays").count()).toBe(0);
    await shot(p, "settings-load-failed.png");
    expect(await sentSoFar(suite)).not.toContain("save_app_setting");

    await p.getByRole("button", { name: "Retry" }).click();
    await p.locator('[data-slot="load-error"]').waitFor({ state: "detached" });
    expect(await p.locator("#maxSalesCashDateDays").inputValue()).toBe("9");
    expect(await saveButton(p).isDisabled()).toBe(false);
  });

  it.each(["0", "366", ""])("sales-cash days %j are refused with the range message and nothing is sent", async (days) => {
    const p = await settingsPage();
    await p.locator("#maxSalesCashDateDays").fill(days);
    await saveButton(p).click();
    await toast(p, "Please enter a value between 1 and 365").waitFor();
    expect(await sentSoFar(suite)).not.toContain("save_app_setting");
  });

  it("saves the days and the chosen date format; choosing alone stores nothing", async () => {
    const p = await settingsPage();
    await p.locator("#dateFormat").click();
    await p.getByRole("option", { name: "yyyy-MM-dd" }).click();
    await toast(p, "Date format updated to yyyy-MM-dd").waitFor();
    expect(suite.server.settings.get("dateFormat")).toBe("dd/MM/yyyy");
    await p.locator("#maxSalesCashDateDays").fill("30");
    await saveButton(p).click();
    await toast(p, "Settings saved successfully").waitFor();
    expect(suite.server.settings.get("maxSalesCashDateDays")).toBe("30");
    expect(suite.server.settings.get("dateFormat")).toBe("yyyy-MM-dd");
  });

  it("view density applies at once and is kept on this device", async () => {
    const p = await settingsPage();
    await p.getByRole("button", { name: "Compact" }).click();
    await toast(p, "View set to Compact").waitFor();
    expect(await p.evaluate(() => localStorage.getItem("viewDensity"))).toBe("compact");
    expect(await p.evaluate(() => document.documentElement.style.getPropertyValue("--app-zoom"))).toBe("0.875");
  });

  it("Tally: a port of 70000 is refused before sending; banks are cleaned; test and sync report", async () => {
    await suite.server.control("tally-settings", { settings: { bankNames: [] } });
    const p = await settingsPage();
    const url = tallyCard(p).locator("#tally-baseUrl");
    await url.waitFor();
    await url.fill("http://127.0.0.1:70000");
    await p.getByRole("button", { name: "Save Tally settings" }).click();
    await toast(p, "Tally URL must be an http:// or https:// address with a port from 1 to 65535").waitFor();
    expect(await sentSoFar(suite)).not.toContain("save_tally_settings");

    await url.fill("http://127.0.0.1:9000");
    await tallyCard(p).locator("#tally-companyName").fill("Velk Trading LLC");
    const amount = tallyCard(p).locator("#tally-ttChargeAmount");
    await amount.fill("");
    await amount.pressSequentially("abc");
    expect(await amount.inputValue()).toBe("");
    await p.getByRole("button", { name: "Add bank" }).click();
    await p.getByRole("button", { name: "Add bank" }).click();
    await p.getByLabel("Bank short code").nth(0).fill("cbd");
    await p.getByLabel("Tally bank name").nth(0).fill(" Commercial Bank of Dubai ");
    await p.getByLabel("Bank short code").nth(1).fill("enbd");
    expect(await p.getByLabel("Bank short code").nth(0).inputValue()).toBe("CBD");
    await p.getByRole("button", { name: "Save Tally settings" }).click();
    await toast(p, "Tally settings saved").waitFor();
    const saved = suite.server.tally.settings;
    expect(saved).toMatchObject({
      companyName: "Velk Trading LLC",
      ttChargeAmount: 0,
      bankNames: [{ code: "CBD", name: "Commercial Bank of Dubai" }],
    });
    expect(await p.getByLabel("Bank short code").count()).toBe(1);

    await p.getByRole("button", { name: "Test connection" }).click();
    await toast(p, "Connected to Velk Trading LLC").waitFor();
    await p.getByRole("button", { name: "Sync ledgers" }).click();
    await p.locator('[data-slot="tally-sync-status"]', { hasText: "ledgers synced" }).waitFor();
    expect(await p.locator('[data-slot="tally-sync-status"]').textContent()).toMatch(/Last sync: .+ \(OK\)/);
    await shot(p, "settings-tally.png");
  });

  it("Tally: a failed load shows Retry instead of the fields, and Retry loads them", async () => {
    suite.server.script("get_tally_sync_status", { error: "Tally bridge offline" }, { times: 1 });
    const p = await settingsPage();
    await tallyCard(p).locator('[data-slot="load-error"]', { hasText: "Tally bridge offline" }).waitFor();
    expect(await p.getByRole("button", { name: "Save Tally settings" }).count()).toBe(0);
    await tallyCard(p).getByRole("button", { name: "Retry" }).click();
    await tallyCard(p).locator("#tally-baseUrl").waitFor();
  });
});
