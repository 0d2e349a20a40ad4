// Matching on the reconciliation page in Chromium against the demonstration: a manual match whose
// amount differs needs the acknowledgement, automatic matches are confirmed and undone as one
// batch, a refused confirmation changes nothing, and a preview the page cannot read leaves every
// open line "Pending".
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openWindow, signIn, toast } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const SHOTS = shotsDir("velk-reconciliation-shots");

const links = () => suite.server.statements.links as Map<string, { batchId: string; matchType: string }>;
const chip = (p: Page, label: string) => p.getByRole("button", { name: new RegExp(`^${label} \\d+$`) });
const chipCount = async (p: Page, label: string) => Number((await chip(p, label).textContent())!.replace(/\D+/g, ""));

async function openPage() {
  const p = await openWindow(suite);
  await signIn(p, suite.site.url, "Admin", "/bank-reconciliation");
  await p.getByText("CBD statement lines matched against payments, receipts and deposits.").waitFor();
  await chip(p, "Done").waitFor();
  return p;
}

describe("matching statement lines", () => {
  it("a manual match with a different amount is confirmed only after the acknowledgement", async () => {
    const p = await openPage();
    const done = await chipCount(p, "Done");
    await chip(p, "Conflict").click();
    const row = p.locator("tbody tr[data-row-id]").filter({ hasText: "CHQ PAID" }).first();
    const lineId = (await row.getAttribute("data-row-id"))!;
    const cheque = (await row.locator("td").nth(4).textContent())!.trim();
    await row.getByRole("button", { name: "Conflict" }).click();

    const dialog = p.locator('[data-slot="manual-match"]');
    await dialog.getByText(/— showing BP only\.$/).waitFor();
    await dialog.getByPlaceholder("Search party, cheque, ref, amount…").fill(cheque);
    const candidate = dialog.locator('[data-slot="candidate"]', { hasText: cheque });
    await candidate.click();
    await dialog.getByText("⚠ Amount differs by −250.00 AED (over ±10 AED).").waitFor();
    const confirm = dialog.getByRole("button", { name: "Confirm match" });
    expect(await confirm.isDisabled()).toBe(true);
    await dialog.getByRole("checkbox", { name: "I understand — confirm anyway" }).click();
    await saveShot(p, SHOTS, "manual-match.png");
    await confirm.click();

    await toast(p, "Manually reconciled").waitFor();
    await dialog.waitFor({ state: "detached" });
    expect(links().get(lineId)?.matchType).toBe("MANUAL");
    await p.getByRole("button", { name: `Done ${done + 1}` }).waitFor();

    // The same record is now linked: another line cannot take it unless shown, and then it is blocked.
    await chip(p, "Conflict").click();
    await chip(p, "Pending").click();
    await p.locator("tbody tr[data-row-id]").filter({ hasText: "CHQ PAID" }).first().getByRole("button", { name: "Pending" }).click();
    await dialog.getByPlaceholder("Search party, cheque, ref, amount…").fill(cheque);
    await dialog.getByText("No entries found.").waitFor();
    await dialog.getByRole("checkbox", { name: "Show reconciled" }).click();
    await dialog.locator('[data-slot="candidate"]', { hasText: cheque }).click();
    await dialog.getByText("This entry is already reconciled to another statement line.").waitFor();
    expect(await confirm.isDisabled()).toBe(true);
  });

  it("a record made after the dialog was first opened is a candidate on the next opening", async () => {
    const p = await openPage();
    await chip(p, "Pending").click();
    const line = () => p.locator("tbody tr[data-row-id]").filter({ hasText: "CHQ PAID" }).first().getByRole("button", { name: "Pending" });
    const dialog = p.locator('[data-slot="manual-match"]');
    const search = dialog.getByPlaceholder("Search party, cheque, ref, amount…");
    await line().click();
    await dialog.locator('[data-slot="candidate"]').first().waitFor();
    await search.fill("Late Harbour Supplies");
    await dialog.getByText("No entries found.").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    const [first, ...rest] = (await suite.server.control("records", { kind: "BANK_PAYMENT" })) as { id: number; year: number }[];
    const id = Math.max(first.id, ...rest.map((r) => r.id)) + 1;
    const made = { ...first, id, slNo: id, favoredTo: "Late Harbour Supplies", status: "PENDING", bankReconciled: "" };
    await suite.server.control("records", { kind: "BANK_PAYMENT", records: [made] });
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "create", data: made, id });

    await line().click();
    await search.fill("Late Harbour Supplies");
    await dialog.locator('[data-slot="candidate"]', { hasText: "Late Harbour Supplies" }).waitFor();
  });

  it("manual matching is modal: focus kept inside, the page hidden and out of reach, Escape closes and focus goes back", async () => {
    const p = await openPage();
    await chip(p, "Pending").click();
    const opener = p.locator("tbody tr[data-row-id]").first().getByRole("button", { name: "Pending" });
    const link = await p.locator('[data-slot="sidebar-entry"]').first().boundingBox();
    const url = p.url();
    await opener.click();
    const dialog = p.getByRole("dialog", { name: /^Match manually · / });
    await dialog.locator('[data-slot="candidate"]').first().waitFor();
    const inside = () => p.evaluate(() => !!document.activeElement?.closest('[data-slot="manual-match"]'));
    expect(await inside()).toBe(true);
    for (let i = 0; i < 8; i++) {
      await p.keyboard.press(i % 3 ? "Tab" : "Shift+Tab");
      expect(await inside()).toBe(true);
    }
    expect(await p.getByRole("button", { name: "Pending" }).count()).toBe(0);
    await p.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await opener.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await p.getByRole("button", { name: "Pending" }).count()).toBeGreaterThan(0);

    // A press outside the dialog closes it and reaches nothing on the page.
    await opener.click();
    await dialog.locator('[data-slot="candidate"]').first().waitFor();
    await p.mouse.click(link!.x + link!.width / 2, link!.y + link!.height / 2);
    await dialog.waitFor({ state: "detached" });
    expect(p.url()).toBe(url);
  });

  it("confirms the automatic matches and undoes them as one batch", async () => {
    const p = await openPage();
    const done = await chipCount(p, "Done");
    const before = links().size;
    await p.getByRole("button", { name: "Auto-match preview" }).click();
    const dialog = p.locator('[data-slot="auto-match-preview"]');
    const badge = dialog.getByText(/^\d+ auto$/);
    await badge.waitFor();
    const n = Number((await badge.textContent())!.split(" ")[0]);
    expect(n).toBeGreaterThan(1);
    await dialog.getByText(`${n} selected · 0 unselected`).waitFor();
    // One left out: it stays pending.
    await dialog.getByRole("checkbox", { name: "Select match 1", exact: true }).click();
    await dialog.getByText(`${n - 1} selected · 1 unselected`).waitFor();
    await saveShot(p, SHOTS, "auto-preview.png");
    await dialog.getByRole("button", { name: `Confirm (${n - 1})` }).click();

    const confirmed = toast(p, `Reconciled ${n - 1} lines`);
    await confirmed.waitFor();
    await p.getByRole("button", { name: `Done ${done + n - 1}` }).waitFor();
    expect(links().size).toBe(before + n - 1);

    await confirmed.getByRole("button", { name: "Undo" }).click();
    await toast(p, `Undone (${n - 1} lines)`).waitFor();
    await p.getByRole("button", { name: `Done ${done}` }).waitFor();
    expect(links().size).toBe(before);
  });

  it("a payment proposed for two lines (a cheque presented again) is warned on both, and confirming both is refused with the reason", async () => {
    type Preview = { auto: { statementId: string; entryChequeNo: string | null }[]; pending: { statementId: string }[] };
    const real = suite.server.commands.get("preview_reconciliation")!.handler({ params: {}, conn: {} }) as Preview;
    const paid = real.auto.find((a) => a.entryChequeNo)!;
    const presented = { ...paid, statementId: real.pending[0].statementId };
    // The dialog's own preview, once the page has asked for its own.
    const asked = () => suite.server.received({ command: "preview_reconciliation" }).length;
    const before = asked();
    const p = await openPage();
    await expect.poll(asked).toBeGreaterThan(before);
    suite.server.script("preview_reconciliation", { result: { ...real, auto: [paid, presented] } }, { times: 1 });
    await p.getByRole("button", { name: "Auto-match preview" }).click();
    const dialog = p.locator('[data-slot="auto-match-preview"]');
    const warnings = dialog.locator('[data-slot="auto-proposal-warning"]');
    await expect.poll(() => warnings.allTextContents()).toEqual([2, 1].map((n) => expect.stringMatching(new RegExp(`is also proposed for match ${n} \\(cheque ${paid.entryChequeNo} presented again\\?\\): an entry reconciles one line — confirm only one\\.$`))));
    await saveShot(p, SHOTS, "auto-preview-presented-again.png");
    const linked = links().size;
    await dialog.getByRole("button", { name: "Confirm (2)" }).click();
    await toast(p, "Match 2: the entry is also named by match 1").waitFor();
    expect(links().size).toBe(linked);
  });

  it("a confirmation the server refuses leaves every line as it was", async () => {
    const p = await openPage();
    const done = await chipCount(p, "Done");
    const pending = await chipCount(p, "Pending");
    const before = links().size;
    suite.server.script("confirm_reconciliation", { error: { code: 409, message: "Match 1: the statement line is already linked" } }, { times: 1 });
    await p.getByRole("button", { name: "Auto-match preview" }).click();
    const dialog = p.locator('[data-slot="auto-match-preview"]');
    await dialog.getByText(/^\d+ selected · 0 unselected$/).waitFor();
    await dialog.getByRole("button", { name: /^Confirm \(\d+\)$/ }).click();
    await toast(p, "the statement line is already linked").waitFor();
    // The dialog stays open with its selection; the page and the server are unchanged.
    await dialog.getByRole("button", { name: /^Confirm \(\d+\)$/ }).waitFor();
    await dialog.getByRole("button", { name: "Close" }).first().click();
    await dialog.waitFor({ state: "detached" });
    expect(links().size).toBe(before);
    expect(await chipCount(p, "Done")).toBe(done);
    expect(await chipCount(p, "Pending")).toBe(pending);
  });

  it("a preview it cannot read leaves the open lines pending; proposals missing their fields still show", async () => {
    suite.server.script("preview_reconciliation", { result: { proposals: "soon", auto: "not a list" } }, { times: 1 });
    const p = await openPage();
    const total = suite.server.statements.linesOf().length;
    const done = links().size;
    await p.getByRole("button", { name: `Pending ${total - done}` }).waitFor();
    expect(await chipCount(p, "Conflict")).toBe(0);

    // Proposals carrying only their ids and fields nobody knows: the dialog lists them without grounds.
    const someLine = suite.server.statements.linesOf().find((l) => !links().has(String(l.id)))!;
    suite.server.script(
      "preview_reconciliation",
      { result: { auto: [{ statementId: someLine.id, entityType: "BANK_PAYMENT", entityId: "9", confidence: "high" }], conflicts: [{ statementId: "nowhere", entityType: "X", entityId: "", extra: [1] }], pending: [], ignorable: [], novelty: true } },
      { times: 1 },
    );
    await p.getByRole("button", { name: "Auto-match preview" }).click();
    const dialog = p.locator('[data-slot="auto-match-preview"]');
    await dialog.getByText("1 auto").waitFor();
    await dialog.getByText("1 conflicts").waitFor();
    await dialog.getByText("No single candidate — pick the right entry manually.").waitFor();
    expect(await dialog.getByRole("button", { name: "Use this candidate" }).count()).toBe(0);
    await dialog.getByText("0 pending · 0 ignored. Anything still unmatched can be classified from the statement table's status pill.").waitFor();
  });
});
