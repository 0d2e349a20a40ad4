// Auto add from the record pages against the demonstration: February's paid transfers become
// payments with the party and reference the user typed, and a refused confirm changes nothing.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openWindow, signIn, toast } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const SHOTS = shotsDir("velk-reconciliation-shots");
const year = new Date().getFullYear();

const received = (command: string) => suite.server.received({ command });
const payments = () => suite.server.recordStore.list("BANK_PAYMENT", year);
const lineId = (description: RegExp) => suite.server.statements.linesOf(year).find((l) => description.test(l.description))!.id as string;
// A cheque line the server proposes to add: the one the tests move to "Ignored".
function proposedCheque(): string {
  const preview = (suite.server as unknown as { commands: Map<string, { handler: (ctx: unknown) => { add: { statementId: string; bucket: string }[] } }> }).commands
    .get("preview_auto_add")!
    .handler({ params: { entityType: "BANK_PAYMENT", year }, conn: {} });
  return preview.add.find((l) => l.bucket === "BP_CHEQUE")!.statementId;
}

async function openAutoAdd(path: string): Promise<{ p: Page; dialog: Locator }> {
  const p = await openWindow(suite, { width: 1700 });
  await signIn(p, suite.site.url, "Admin", path);
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  await p.getByRole("button", { name: "Auto add" }).click();
  const dialog = p.locator('[data-slot="auto-add-dialog"]');
  await dialog.locator('[data-slot="auto-add-add"]').waitFor();
  return { p, dialog };
}

const footer = (dialog: Locator) => dialog.locator('[data-slot="auto-add-footer"]');
const row = (dialog: Locator, id: string) => dialog.locator(`tr[data-statement-id="${id}"]`);

describe("auto add", () => {
  it("adds the picked transfers with the typed party and reference; the records appear on the payments page", async () => {
    const { p, dialog } = await openAutoAdd("/bank-payments");
    const gulf = lineId(/GULF LOGISTICS/);
    const dewa = lineId(/TRANSFER TO DEWA/);
    const rent = proposedCheque();
    const before = payments().length;

    const ready = Number(/ of (\d+) lines/.exec((await footer(dialog).textContent())!)![1]);
    await expect.poll(() => footer(dialog).textContent()).toMatch(/^\d+ of \d+ lines selected/);
    await dialog.getByRole("button", { name: "Clear" }).click();
    await expect.poll(() => footer(dialog).textContent()).toBe(`0 of ${ready} lines selected · AED 0.00`);
    await expect.poll(() => dialog.getByRole("button", { name: "Add selected (0)" }).isDisabled()).toBe(true);

    // The filter narrows the rows; the typed reference keeps the party the server proposed.
    const filter = dialog.getByRole("textbox", { name: "Filter statement lines" });
    await filter.fill("gulf logistics");
    await expect.poll(() => dialog.locator('[data-slot="auto-add-add"] tbody tr').count()).toBe(1);
    await row(dialog, gulf).getByRole("checkbox", { name: `Add ${gulf}` }).click();
    expect(await row(dialog, gulf).getByRole("textbox", { name: "Favoured to" }).inputValue()).toBe("GULF LOGISTICS LLC");
    await row(dialog, gulf).getByRole("textbox", { name: "Reference" }).fill("INV-GL-7");
    await filter.fill("");
    await row(dialog, dewa).getByRole("checkbox", { name: `Add ${dewa}` }).click();
    await row(dialog, dewa).getByRole("textbox", { name: "Favoured to" }).fill("Dubai Electricity & Water");
    await row(dialog, rent).getByRole("button", { name: "Ignore" }).click();
    await dialog.getByRole("tab", { name: /Ignored \(5\)/ }).waitFor();
    await expect.poll(() => footer(dialog).textContent()).toBe(`2 of ${ready - 1} lines selected · AED 9660.75`);
    await dialog.getByText("Lines moved to or from Ignored are remembered only when at least one line is added.").waitFor();
    await saveShot(p, SHOTS, "auto-add-payments.png");

    await dialog.getByRole("button", { name: "Add selected (2)" }).click();
    await toast(p, "Added 2 entries").waitFor();
    await dialog.waitFor({ state: "detached" });
    expect((received("confirm_auto_add")[0].params as Record<string, unknown>).adds).toEqual([
      { statementId: gulf, bucket: "BP_TT", favouredTo: "GULF LOGISTICS LLC", ref: "INV-GL-7", bankRef: `FT${year % 100}021501` },
      { statementId: dewa, bucket: "BP_TT", favouredTo: "Dubai Electricity & Water", ref: null, bankRef: "IP77120" },
    ]);
    expect([...suite.server.statements.autoAddIgnored]).toEqual([rent]);
    const made = payments().slice(before);
    expect(made.map((r) => [r.favoredTo, r.ref, r.amount, r.paymentType])).toEqual([
      ["GULF LOGISTICS LLC", "INV-GL-7", 8450, "TT"],
      ["Dubai Electricity & Water", "", 1210.75, "TT"],
    ]);
    // The page takes them from the server's push.
    for (const r of made) await p.locator(`tr[data-row-id="${r.id}"]`).waitFor();
  });

  it("a refused confirm keeps the dialog as it was and changes nothing", async () => {
    const { p, dialog } = await openAutoAdd("/bank-payments");
    const rent = proposedCheque();
    const before = payments().length;
    await row(dialog, rent).getByRole("button", { name: "Ignore" }).click();
    const text = await footer(dialog).textContent();
    const n = Number(text!.split(" ")[0]);
    suite.server.script("confirm_auto_add", { error: "Line 1: the statement line is already matched" }, { times: 1 });
    await dialog.getByRole("button", { name: `Add selected (${n})` }).click();
    await toast(p, "Could not add entries").waitFor();
    await toast(p, "Line 1: the statement line is already matched").waitFor();
    expect(await footer(dialog).textContent()).toBe(text);
    await dialog.getByRole("tab", { name: /Ignored \(5\)/ }).waitFor();
    expect(payments().length).toBe(before);
    expect(suite.server.statements.autoAddIgnored.size).toBe(0);
  });

  it("two identical lines against one stored payment: the rows say so, and adding both adds one", async () => {
    // A second transfer of the same day and amount as one already paid and recorded.
    const server = suite.server as unknown as { users: Map<string, { role: string }>; commands: Map<string, { handler: (ctx: unknown) => { slNo: number } }> };
    const admin = [...server.users.values()].find((u) => u.role === "ADMIN");
    const recorded = server.commands.get("create_bank_payment")!.handler({ params: { request: { year, paymentType: "TT", pvNo: "PV-TWIN", pvDate: `${year}-02-20`, amount: 640, favoredTo: "PORT AUTHORITY" } }, conn: { user: admin } });
    const lines = suite.server.statements.years.get(year) as Map<string, Record<string, unknown>>;
    const like = [...lines.values()].find((l) => /GULF LOGISTICS/.test(String(l.description)))!;
    const st = suite.server.statements as unknown as { nextLine: number };
    const twins = [0, 1].map(() => {
      const id = String(st.nextLine++);
      const day = new Date(Date.UTC(year, 1, 20)).toISOString();
      lines.set(id, { ...like, id, date: day, valueDate: day, description: "TT TO PORT AUTHORITY", debit: 640, balance: null });
      return id;
    });
    const before = payments().length;

    const { p, dialog } = await openAutoAdd("/bank-payments");
    const hint = `Adding all 2 identical lines adds 1: 1 existing entry (#${recorded.slNo})`;
    await dialog.getByRole("button", { name: "Clear" }).click();
    await dialog.getByRole("textbox", { name: "Filter statement lines" }).fill("port authority");
    for (const id of twins) await row(dialog, id).getByText(hint).waitFor();
    await saveShot(p, SHOTS, "auto-add-identical-lines.png");
    for (const id of twins) await row(dialog, id).getByRole("checkbox", { name: `Add ${id}` }).click();
    await dialog.getByRole("button", { name: "Add selected (2)" }).click();
    await toast(p, "Added 1 entry · 1 already existed").waitFor();
    expect(payments().slice(before).map((r) => [r.amount, r.pvDate])).toEqual([[640, `${year}-02-20`]]);
  });

  it("on the receipts page shows the bank, keeps unaddable lines out, and opens an already matched entry", async () => {
    const { p, dialog } = await openAutoAdd("/bank-receipts");
    await dialog.getByText("Auto add · Bank Receipts").waitFor();
    await dialog.locator('[data-slot="auto-add-add"] th', { hasText: "Bank" }).waitFor();
    const pos = lineId(/POS SETTLEMENT/);
    await dialog.getByRole("tab", { name: /Ignored/ }).click();
    await row(dialog, pos).getByText("Review", { exact: true }).waitFor();
    await row(dialog, pos).getByText("Not addable").waitFor();

    await dialog.getByRole("tab", { name: /Already matched/ }).click();
    const link = dialog.getByRole("button", { name: /^\d+$/ }).first();
    await link.click();
    const detail = p.getByRole("dialog").filter({ hasText: "Matched in bank reconciliation" });
    await detail.getByText("Auto · transfer").waitFor();
    await detail.getByText("Receipt entry").waitFor();
    await saveShot(p, SHOTS, "auto-add-matched-entry.png");
  });
});
