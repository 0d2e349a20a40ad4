import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { browserSuite, expect } from "../../support/browser";
import { openAs, sentSoFar, shot, toast } from "./window";

const suite = browserSuite({ server: { seed: true } });

const LEDGERS = [
  { name: "Petty Cash", parentGroup: "Cash-in-Hand", closingBalance: 1500.5 },
  { name: "Al Noor Trading", parentGroup: "Sundry Creditors", closingBalance: -25000 },
  { name: "Cash Sales Customer", parentGroup: "Sundry Debtors", closingBalance: null },
  { name: "Gulf Builders", parentGroup: "Sundry Debtors", closingBalance: 980 },
];

// Small fixture: two payment ledgers, two receipt ledgers; "Al Noor Trading" is offered on both sides.
async function fixture() {
  await suite.server.control("tally-settings", {
    settings: { paymentGroups: ["Sundry Creditors", "Cash-in-Hand"], receiptGroups: ["Sundry Debtors"], extraLedgers: ["Al Noor Trading"] },
  });
  await suite.server.control("tally-ledgers", { ledgers: LEDGERS });
  suite.server.fieldMemories.splice(0);
  const remember = (tableId: string, columnId: string, value: string, linkedValue: string | null) =>
    suite.server.rememberField({ tableId, columnId, value, linkedColumnId: linkedValue ? "favoredTo" : null, linkedValue });
  remember("bank-payments", "description", "Office rent", "Al Noor Trading");
  remember("bank-payments", "description", "Office rent", "Al Noor Trading");
  remember("bank-receipts", "party", "Gulf Builders Site 4", "Gulf Builders");
  remember("bank-payments", "description", "Unlinked text", null);
  const hidden = remember("bank-payments", "description", "Retired value", "Petty Cash");
  suite.server.fieldMemories.find((m) => m.id === hidden.id)!.isActive = false;
}

const panel = (p: Page, filter: string) => p.locator(`[data-slot="ledger-memory-section"][data-filter="${filter}"]`);
const row = (p: Page, filter: string, name: string) => panel(p, filter).locator('[data-slot="ledger-memory-row"]', { hasText: name });
const names = (p: Page, filter: string) => panel(p, filter).locator('[data-slot="ledger-memory-row"] p.font-semibold').allTextContents();

async function masterData(): Promise<Page> {
  await fixture();
  const p = await openAs(suite, "Admin", "/admin/master-data");
  await row(p, "payment", "Petty Cash").waitFor();
  await row(p, "receipt", "Gulf Builders").waitFor();
  return p;
}

describe("master data page", () => {
  it("lists both panels with balances, learned values under every ledger of that name, and none of the hidden ones", async () => {
    const p = await masterData();
    expect(await names(p, "payment")).toEqual(["Petty Cash", "Al Noor Trading"]);
    expect(await names(p, "receipt")).toEqual(["Al Noor Trading", "Cash Sales Customer", "Gulf Builders"]);
    expect(await row(p, "payment", "Petty Cash").textContent()).toContain("1,500.50");
    expect(await row(p, "receipt", "Cash Sales Customer").textContent()).toContain("—");
    // The same name on both sides shows its values in both.
    for (const side of ["payment", "receipt"]) {
      expect(await row(p, side, "Al Noor Trading").locator('[data-slot="memory-chip"]').textContent()).toContain("Office rent2x");
    }
    expect(await row(p, "payment", "Petty Cash").textContent()).toContain("No description yet");
    expect(await row(p, "receipt", "Cash Sales Customer").textContent()).toContain("No party yet");
    expect(await p.getByText("Retired value").count()).toBe(0);
    expect(await p.getByText("Unlinked text").count()).toBe(0);
    await expect.poll(() => p.locator('[data-slot="sync-status"]').textContent()).toMatch(/^4 ledgers synced · last sync /);
    await shot(p, "master-data.png");
  });

  it("a failed load of the learned values says so with Retry, not that no ledger has any", async () => {
    await fixture();
    suite.server.script("get_all_field_memories", { error: "Memory store is busy" }, { times: 1 });
    const p = await openAs(suite, "Admin", "/admin/master-data");
    await p.locator('[data-slot="load-error"]', { hasText: "Memory store is busy" }).waitFor();
    await row(p, "payment", "Petty Cash").waitFor();
    expect(await p.getByText(/No (description|party) yet/).count()).toBe(0);
    await shot(p, "master-data-load-failed.png");
    await p.getByRole("button", { name: "Retry" }).click();
    await row(p, "payment", "Al Noor Trading").locator('[data-slot="memory-chip"]').waitFor();
    expect(await row(p, "payment", "Petty Cash").textContent()).toContain("No description yet");
    expect(await p.locator('[data-slot="load-error"]').count()).toBe(0);
  });

  it("a panel whose ledgers cannot be loaded says so with Retry, never that none are synced", async () => {
    await fixture();
    suite.server.script("list_tally_ledgers", { error: "Tally is not answering" }, { times: 2 });
    const p = await openAs(suite, "Admin", "/admin/master-data");
    for (const side of ["payment", "receipt"]) {
      await panel(p, side).locator('[data-slot="load-error"]', { hasText: "Tally is not answering" }).waitFor();
      expect(await panel(p, side).locator('[data-slot="panel-count"]').textContent()).toBe("");
    }
    expect(await p.getByText(/No ledgers synced yet/).count()).toBe(0);
    await shot(p, "master-data-ledgers-failed.png");
    await panel(p, "payment").getByRole("button", { name: "Retry" }).click();
    await row(p, "payment", "Petty Cash").waitFor();
    expect(await names(p, "payment")).toEqual(["Petty Cash", "Al Noor Trading"]);
    expect(await panel(p, "payment").locator('[data-slot="load-error"]').count()).toBe(0);
    // The other panel is asked again only by its own Retry.
    expect(await panel(p, "receipt").locator('[data-slot="load-error"]').count()).toBe(1);
    await panel(p, "receipt").getByRole("button", { name: "Retry" }).click();
    await row(p, "receipt", "Gulf Builders").waitFor();
  });

  it("search puts names beginning with the text first, in any case; no match says so", async () => {
    const p = await masterData();
    await p.getByPlaceholder("Search ledgers...").fill("CASH");
    await expect.poll(() => names(p, "payment")).toEqual(["Petty Cash"]);
    expect(await names(p, "receipt")).toEqual(["Cash Sales Customer"]);
    await p.getByPlaceholder("Search ledgers...").fill("a");
    await expect.poll(() => names(p, "payment")).toEqual(["Al Noor Trading", "Petty Cash"]);
    await p.getByPlaceholder("Search ledgers...").fill("zzz");
    await panel(p, "payment").getByText("No ledgers match your search").waitFor();
  });

  it("edits a value: blank keeps the editor, Escape and clicking away throw the edit away, Enter saves", async () => {
    const p = await masterData();
    const chip = row(p, "payment", "Al Noor Trading").locator('[data-slot="memory-chip"]');
    const box = p.getByRole("textbox", { name: "Edit value" });
    await chip.getByRole("button", { name: "Edit" }).click();
    await box.fill("   ");
    await box.press("Enter");
    // A key after the Enter still lands in the editor: the Enter was handled and kept it open.
    await box.press("x");
    expect(await box.inputValue()).toBe("   x");
    expect(await box.isVisible()).toBe(true);
    await box.press("Escape");
    await box.waitFor({ state: "detached" });

    await chip.getByRole("button", { name: "Edit" }).click();
    await box.fill("Thrown away");
    await p.locator("h1").click();
    await box.waitFor({ state: "detached" });
    expect(await sentSoFar(suite)).not.toContain("update_field_memory");

    await chip.getByRole("button", { name: "Edit" }).click();
    await box.fill("  Office rent Q1  ");
    await box.press("Enter");
    await toast(p, "Updated").waitFor();
    await box.waitFor({ state: "detached" });
    expect(suite.server.fieldMemories.find((m) => m.linkedValue === "Al Noor Trading")!.value).toBe("Office rent Q1");
    // Both panels show the record the server answered.
    await row(p, "receipt", "Al Noor Trading").getByText("Office rent Q1").waitFor();

    // The tick acts on press, before the box loses the focus.
    await chip.getByRole("button", { name: "Edit" }).click();
    await box.fill("Office rent Q2");
    await chip.getByRole("button", { name: "Save" }).click();
    await toast(p, "Updated").nth(0).waitFor();
    await expect.poll(() => suite.server.fieldMemories.find((m) => m.linkedValue === "Al Noor Trading")!.value).toBe("Office rent Q2");
  });

  it("deletes a value without asking; a refused delete keeps it", async () => {
    const p = await masterData();
    const chip = row(p, "receipt", "Gulf Builders").locator('[data-slot="memory-chip"]');
    suite.server.script("delete_field_memory", { error: "Field memory is locked" }, { times: 1 });
    await chip.getByRole("button", { name: "Delete" }).click();
    await toast(p, "Field memory is locked").waitFor();
    expect(await chip.count()).toBe(1);
    await chip.getByRole("button", { name: "Delete" }).click();
    await toast(p, 'Removed "Gulf Builders Site 4"').waitFor();
    await row(p, "receipt", "Gulf Builders").getByText("No party yet").waitFor();
    expect(suite.server.fieldMemories.some((m) => m.value === "Gulf Builders Site 4")).toBe(false);
  });

  it("Sync ledgers reports the count and both panels reload", async () => {
    const p = await masterData();
    suite.server.tally.sync = { status: "IDLE", ledgerCount: 0, finishedAt: null, error: null };
    await suite.server.control("tally-settings", { settings: { extraLedgers: [] } });
    await p.getByRole("button", { name: "Sync ledgers" }).click();
    await toast(p, "Synced 4 ledgers").waitFor();
    // Without the extra ledger, it leaves the receipt side.
    await expect.poll(() => names(p, "receipt")).toEqual(["Cash Sales Customer", "Gulf Builders"]);
  });

  it("a sync that is not OK and has no error shows no toast but updates the status", async () => {
    const p = await masterData();
    suite.server.script("start_tally_ledger_sync", { result: { status: "RUNNING", ledgerCount: 7, finishedAt: null, error: null } }, { times: 1 });
    await p.getByRole("button", { name: "Sync ledgers" }).click();
    await expect.poll(() => p.locator('[data-slot="sync-status"]').textContent()).toBe("7 ledgers synced · never synced");
    expect(await p.locator("[data-sonner-toast]", { hasText: "Synced" }).count()).toBe(0);
  });
});
