// A record's history and the page settings on the record pages, against the seeded test server:
// a change made in the table shows in the cell's popover and in "View History", undo goes back
// through the server, and a page setting saved in the dialog is still there after a reload.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openWindow, signIn, toast, type PINS } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-payments-shots");
const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();

async function openPage(path: string, who: keyof typeof PINS = "Admin"): Promise<Page> {
  const p = await openWindow(suite, { width: 1600 });
  await signIn(p, suite.site.url, who, path);
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

const settingsButton = (p: Page) => p.locator('[data-slot="table-toolbar"]').getByRole("button", { name: "Settings", exact: true });
const cell = (p: Page, id: unknown, column: string) => p.locator(`tr[data-row-id="${id}"] td[data-column-id="${column}"]`);
const payments = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Record<string, unknown>[];
const topPayment = () => payments().reduce((a, b) => (Number(b.slNo) > Number(a.slNo) ? b : a));

async function openRowHistory(p: Page, id: unknown) {
  await p.locator(`tr[data-row-id="${id}"] [data-slot="row-actions"]`).click();
  await p.getByRole("menuitem", { name: "View History" }).click();
  return p.getByTestId("record-history");
}

describe("record history on the payments page", () => {
  it("shows a change made in the table in the cell's popover and in View History, and undoes it through the server", async () => {
    const p = await openPage("/bank-payments");
    const top = topPayment();
    const old = String(top.status);
    const next = old === "CANCELLED" ? "PENDING" : "CANCELLED";
    await cell(p, top.id, "status").getByRole("combobox").click();
    await p.getByRole("option", { name: next }).click();
    await expect.poll(() => payments().find((r) => r.id === top.id)!.status).toBe(next);

    // The server's push of the change reloads the record's log; the cell now has a history.
    const statusCell = cell(p, top.id, "status");
    await statusCell.getByTestId("history-icon").waitFor();
    await statusCell.locator("[data-history-cell]").hover();
    const popover = p.getByTestId("cell-history");
    await popover.getByText("History: status").waitFor();
    expect(await popover.getByTestId("cell-history-entry").first().innerText()).toMatch(new RegExp(`${old}\\s*→\\s*${next}`));
    await saveShot(p, SHOTS, "payments-cell-history.png");
    await p.mouse.move(5, 5);

    const dialog = await openRowHistory(p, top.id);
    await dialog.getByRole("heading", { name: `History for ${top.favoredTo}` }).waitFor();
    const entries = dialog.getByTestId("history-entry");
    await entries.first().getByText("Updated").waitFor();
    expect(await entries.first().innerText()).toMatch(new RegExp(`Status:\\s*${old}\\s*→\\s*${next}`));
    await dialog.getByText("Initial record created.").waitFor();
    await saveShot(p, SHOTS, "payments-record-history.png");

    await dialog.getByRole("button", { name: "Undo" }).click();
    await toast(p, "Action undone").waitFor();
    await expect.poll(() => payments().find((r) => r.id === top.id)!.status).toBe(old);
    // The dialog reloads: the undo heads the log now.
    await entries.first().getByText("Undone").waitFor();
    await p.keyboard.press("Escape");
    await expect.poll(() => statusCell.getByRole("combobox").textContent()).toBe(old);
  });

  // The add row closing moves the rows up under a pointer that rests where the row was: the cell
  // now under it did not have the pointer moved onto it, so its history stays shut, and the next
  // record the user clicks below it opens and stores what is typed.
  it("opens no history under a resting pointer when a saved row closes, and the next click and keys go to the row below", async () => {
    const p = await openPage("/bank-payments");
    // Sorted by PV DATE, a payment of the year's last day is listed far from the first rows.
    await p.locator('th[data-column-id="pvDate"] [data-slot="column-label"]').click();
    const ascending = (await p.locator('th[data-column-id="pvDate"] .lucide-arrow-up').count()) === 1;
    const [first, second] = await p.locator("tbody tr[data-row-id]").evaluateAll((rows) => rows.slice(0, 2).map((r) => r.getAttribute("data-row-id")!));
    await cell(p, first, "description").getByTestId("history-icon").waitFor();

    await p.getByRole("button", { name: "Add Record" }).click();
    const adding = p.locator('tr[data-slot="inline-row"]');
    const box = (field: string) => adding.locator(`td[data-column-id="${field}"] input`).first();
    const yy = String(YEAR).slice(2);
    const day = ascending ? `3112${yy}` : `0101${yy}`;
    await box("pvNo").fill("884401");
    await box("pvDate").fill(day);
    await box("chequeNo").fill("774401");
    await box("chequeDate").fill(day);
    await box("amount").fill("440");
    await box("description").fill("Paper pile 1");
    // The user's hand rests on the row's DESCRIPTION while Enter saves it.
    const rest = (await box("description").boundingBox())!;
    await p.mouse.move(rest.x + rest.width / 2, rest.y + rest.height / 2);
    await box("description").focus();
    await p.keyboard.press("Enter");
    await adding.waitFor({ state: "detached" });
    await expect.poll(() => payments().filter((r) => r.pvNo === "884401").length).toBe(1);
    // The first listed payment's DESCRIPTION is now under the pointer, its history at hand.
    expect(await p.locator(`tr[data-row-id="${first}"]`).evaluate((row, y) => row.getBoundingClientRect().top <= y && y <= row.getBoundingClientRect().bottom, rest.y + rest.height / 2)).toBe(true);
    // The engine reports the pointer where it rests once the page moved under it, as WebKit does
    // after a change of layout: entering from no element of the page, at the same point, then a
    // move there. Chromium leaves that out, so the page is told it here.
    await p.evaluate(({ x, y }) => {
      const under = document.elementFromPoint(x, y)!;
      for (const type of ["mouseover", "mousemove"]) under.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window, clientX: x, clientY: y, relatedTarget: null }));
    }, { x: rest.x + rest.width / 2, y: rest.y + rest.height / 2 });
    await p.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await p.getByTestId("cell-history").count()).toBe(0);

    // The next payment, just below, clicked and typed in at once.
    const next = (await cell(p, second, "description").boundingBox())!;
    await p.mouse.click(next.x + next.width / 2, next.y + next.height / 2);
    await p.keyboard.press("ControlOrMeta+a");
    await p.keyboard.type("Paper pile 2");
    await p.keyboard.press("Enter");
    await expect.poll(() => payments().find((r) => String(r.id) === second)?.description).toBe("Paper pile 2");

    // The user's own move onto a cell still opens its history.
    await p.mouse.move(5, 5);
    await cell(p, first, "description").locator("[data-history-cell]").hover();
    await p.getByTestId("cell-history").getByText("History: description").waitFor();
  });

  it("keeps a seeded record's past: entered, documents added, realised", async () => {
    type Entry = { entityType: string; entityId: unknown; diff: Record<string, unknown> | null };
    const logged = (id: unknown) => (suite.server.auditLog as Entry[]).filter((e) => e.entityType === "BANK_PAYMENT" && e.entityId === id);
    // A payment whose latest change was its realisation, found by its voucher number.
    const record = payments().find((r) => logged(r.id).length > 2 && "realizedDate" in (logged(r.id).at(-1)!.diff ?? {}))!;
    const p = await openPage("/bank-payments");
    await p.getByLabel("Search table").fill(String(record.pvNo));
    const id = record.id;
    await cell(p, id, "pvNo").waitFor();
    const dialog = await openRowHistory(p, id);
    await expect.poll(() => dialog.getByTestId("history-entry").count()).toBe(logged(id).length);
    expect(await dialog.getByTestId("history-entry").last().innerText()).toContain("Created");
    expect(await dialog.getByTestId("history-entry").first().innerText()).toMatch(/Realized Date:[\s\S]*Status:\s*PENDING\s*→\s*COMPLETED/);
  });
});

describe("page settings on the payments page", () => {
  // Each case turns one saved setting off; what the server holds and the dialog shows after a
  // reload must agree.
  const cases = [
    {
      name: "saving without documents",
      label: "Allow saving without uploading all required documents",
      stored: () => suite.server.pageConfigs.get("bank-payments")!.allowSavingWithoutDocs,
    },
    {
      name: "the yearly serial number restart",
      label: "Restart Serial Number Every Year",
      stored: () => suite.server.pageConfigs.get("bank-payments")!.slNoConfig.restartEveryYear,
    },
    {
      name: "mandatory documents",
      label: "All selected documents are mandatory",
      stored: () => [...suite.server.documentConfigs.get("BANK_PAYMENT")!.values()].every((c) => c.isRequired),
    },
  ];

  it.each(cases)("turning off $name is saved on the server and still off after a reload", async ({ label, stored }) => {
    expect(stored()).toBe(true);
    const p = await openPage("/bank-payments");
    await settingsButton(p).click();
    const dialog = p.getByTestId("page-settings");
    const box = dialog.getByRole("checkbox", { name: label });
    await expect.poll(() => box.getAttribute("aria-checked")).toBe("true");
    await box.click();
    await dialog.getByRole("button", { name: "Save Settings" }).click();
    await toast(p, "Settings saved successfully").waitFor();
    await dialog.waitFor({ state: "detached" });
    expect(stored()).toBe(false);

    await p.reload();
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    await settingsButton(p).click();
    await expect.poll(() => p.getByTestId("page-settings").getByRole("checkbox", { name: label }).getAttribute("aria-checked")).toBe("false");
  });

  it("shows a user who is no administrator the settings without a way to save them", async () => {
    const p = await openPage("/bank-payments", "Clerk");
    await settingsButton(p).click();
    const dialog = p.getByTestId("page-settings");
    await dialog.getByText("Admins only").waitFor();
    expect(await dialog.getByRole("button", { name: "Save Settings" }).isDisabled()).toBe(true);
  });
});

describe("the other record pages", () => {
  it.each([
    { path: "/bank-receipts", kind: "BANK_RECEIPT" },
    { path: "/bank-daily-deposits", kind: "BANK_DEPOSIT" },
  ])("$path has the settings button and View History with the record's log", async ({ path, kind }) => {
    const p = await openPage(path);
    await settingsButton(p).waitFor();
    const id = await p.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
    const dialog = await openRowHistory(p, id);
    await dialog.getByText("Initial record created.").waitFor();
    const logged = (suite.server.auditLog as { entityType: string; entityId: unknown }[]).filter((e) => e.entityType === kind && String(e.entityId) === id);
    expect(await dialog.getByTestId("history-entry").count()).toBe(logged.length);
  });
});
