// @vitest-environment node
// The document screens where the record pages open them, in Chromium against the seeded test
// server: the table's documents cell, a new deposit's row before its first save, and the
// pages' "Documents" button and shortcut.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { receivedSoFar, signIn, toast } from "../../nav/e2e/session";
import { browserSuite, newDouble, saveShot, shotsDir } from "../../support/browser";
import { pictureBytes } from "./fixtures";

const SHOTS = shotsDir("velk-docs");
const suite = browserSuite({ server: { seed: true } });
const SLOW = 120_000;
const YEAR = new Date().getFullYear();

type Rec = Record<string, unknown> & { id: string | number; documents: Array<{ path: string; type: string }> };
type StoredFile = { name: string; originalName: string };

async function openPage(path: string, slot: string, storage?: Record<string, string>): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600, storage });
  await signIn(p, suite.site.url, "Admin", path);
  await p.locator(`[data-slot="${slot}"] table`).first().waitFor();
  return p;
}

const received = (command: string) => suite.server.received({ command });
const records = (kind: string, year = YEAR) => suite.server.recordStore.list(kind, year) as Rec[];
const files = async () => (await suite.server.control("files")) as StoredFile[];
const tile = (p: Page, type: string) => p.locator(`[data-testid="doc-tile"][data-doc-type="${type}"]`);
const dialog = (p: Page) => p.getByTestId("attach-dialog");

const pages = (n: number) => (n === 1 ? "1 PAGE" : `${n} PAGES`);

// Picks one picture for a tile that holds `had` of the record's pages: its empty square, or "Add
// another page" when it has pages.
async function pickInto(p: Page, type: string, name: string, had: number) {
  const bytes = await pictureBytes(p, 40, 30);
  const count = tile(p, type).getByTestId("page-count");
  // The record's own pages are added as the dialog opens.
  if (had > 0) await expect.poll(() => count.textContent()).toBe(pages(had));
  const chooser = p.waitForEvent("filechooser");
  await (had > 0 ? tile(p, type).getByTitle("Add another page").click() : tile(p, type).getByText("Click to select file").click());
  await (await chooser).setFiles([{ name, mimeType: "image/png", buffer: bytes }]);
  await expect.poll(() => count.textContent()).toBe(pages(had + 1));
}

describe("documents on the record pages", () => {
  it("attaches a page from a payment's documents cell and shows it as a chip that opens the viewer", async () => {
    const p = await openPage("/bank-payments", "bank-payments");
    const id = await p.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
    const rec = records("BANK_PAYMENT").find((r) => String(r.id) === id)!;
    const before = rec.documents.length;
    const cell = p.locator(`tr[data-row-id="${id}"] td[data-column-id="docs"]`);
    const chips = cell.locator('[data-slot="attachment-chip"]');
    expect(await chips.count()).toBe(before);

    await cell.getByRole("button", { name: "Upload attachments" }).click();
    await dialog(p).waitFor();
    // The dialog opened from the cell does not open the row's editor behind it.
    expect(await p.locator('tr[data-slot="inline-row"]').count()).toBe(0);
    await pickInto(p, "CHEQUE_COPY", "scan.png", rec.documents.filter((d) => d.type === "CHEQUE_COPY").length);
    await saveShot(p, SHOTS, `cell-attach.png`);
    await p.getByTestId("attach-upload").click();
    await dialog(p).waitFor({ state: "detached" });

    const attaches = received("attach_document_to_record").map((r) => r.params as Record<string, unknown>);
    expect(attaches).toHaveLength(1);
    expect(attaches[0]).toMatchObject({ entityType: "BANK_PAYMENT", id: rec.id, documentType: "CHEQUE_COPY" });
    const path = String(attaches[0].filePath);
    await expect.poll(() => chips.count()).toBe(before + 1);
    expect(records("BANK_PAYMENT").find((r) => r.id === rec.id)!.documents).toContainEqual({ path, type: "CHEQUE_COPY" });
    await saveShot(p, SHOTS, `cell-attached.png`);

    // The chips are ordered by type; the new one opens the viewer on itself.
    const at = await chips.evaluateAll((els, p) => els.findIndex((e) => e.getAttribute("title") === p.split("/").pop()), path);
    expect(at).toBeGreaterThanOrEqual(0);
    await chips.nth(at).click();
    const viewer = p.getByTestId("document-viewer");
    await viewer.waitFor();
    expect(await viewer.getByTestId("viewer-position").textContent()).toBe(`${at + 1} of ${before + 1}`);
    expect(await viewer.getByRole("heading").first().textContent()).toBe(path.split("/").pop());
  }, SLOW);

  it("holds an open row while the viewer of one of its documents is open; a click out of the row afterwards closes it with the amount saved once", async () => {
    // This year's payments without papers get one of the books' stored pages.
    const page = records("BANK_PAYMENT", YEAR - 1).concat(records("BANK_PAYMENT")).flatMap((r) => r.documents)[0];
    const bare = records("BANK_PAYMENT").filter((r) => r.documents.length === 0);
    await suite.server.control("records", { kind: "BANK_PAYMENT", records: bare.map((r) => ({ ...r, documents: [page] })) });
    const p = await openPage("/bank-payments", "bank-payments");
    const id = await p.locator('tbody tr[data-row-id]:has(td[data-column-id="docs"] [data-slot="attachment-chip"])').first().getAttribute("data-row-id");
    const row = p.locator('tr[data-slot="inline-row"]');
    const updates = () => received("update_bank_payment").filter((r) => String(r.params.id) === id);
    await p.locator(`tr[data-row-id="${id}"] td[data-column-id="amount"]`).click();
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("amount");
    await p.keyboard.press("ControlOrMeta+a");
    await p.keyboard.type("1234");

    // Leaving AMOUNT for the chip saves it; the viewer the chip opens is the row's own.
    await row.getByTestId("attachment-chip").first().click();
    const viewer = p.getByTestId("document-viewer");
    await viewer.waitFor();
    await expect.poll(() => updates().length).toBe(1);
    // The save's answer is in (the upload button is back): the row is still open behind the viewer.
    await expect.poll(() => row.locator('button[title="Upload attachments (Desktop/Mobile)"]').isEnabled()).toBe(true);
    expect(await row.count()).toBe(1);

    await p.keyboard.press("Escape");
    await viewer.waitFor({ state: "detached" });
    expect(await row.count()).toBe(1);
    expect(await p.getByRole("dialog", { name: "Unsaved Changes" }).count()).toBe(0);

    await p.getByRole("heading", { level: 1 }).click();
    await row.waitFor({ state: "detached" });
    expect(updates()).toHaveLength(1);
    expect(records("BANK_PAYMENT").find((r) => String(r.id) === id)!.amount).toBe(1234);
  }, SLOW);

  it("keeps a page attached to a new deposit before its first save, under the id the row made", async () => {
    const p = await openPage("/bank-daily-deposits", "bank-daily-deposits", { "selected-year": "2025" });
    await p.getByRole("button", { name: "Add Record" }).click();
    const row = p.locator('tr[data-slot="inline-row"]');
    await row.waitFor();
    const filesBefore = new Set((await files()).map((f) => f.name));

    await row.getByRole("button", { name: "Upload attachments (Desktop/Mobile)" }).click();
    await dialog(p).waitFor();
    await pickInto(p, "DEPOSIT_SLIP", "slip.png", 0);
    await p.getByTestId("attach-upload").click();
    await dialog(p).waitFor({ state: "detached" });

    // Uploaded and reported to the row; nothing attached to a record that does not exist yet.
    const uploaded = (await files()).filter((f) => !filesBefore.has(f.name));
    expect(uploaded).toHaveLength(1);
    await receivedSoFar(suite.server);
    expect(received("attach_document_to_record")).toEqual([]);
    expect(received("create_bank_daily_deposit")).toEqual([]);
    await expect.poll(() => row.locator('[data-slot="row-documents"] [data-testid="attachment-chip"]').count()).toBe(1);

    const box = (field: string) => row.locator(`input[data-field="${field}"]`).first();
    await box("date").fill("050325");
    await box("salesCashDate").click();
    await p.keyboard.type("030325,040325");
    await box("amount").click();
    await p.keyboard.type("480");
    await saveShot(p, SHOTS, `deposit-before-save.png`);
    await p.keyboard.press("Enter");
    await toast(p, "Created").waitFor();
    await row.waitFor({ state: "detached" });

    const creates = received("create_bank_daily_deposit");
    expect(creates).toHaveLength(1);
    const request = creates[0].params.request as Rec;
    expect(request.documents).toEqual([{ path: uploaded[0].name, type: "DEPOSIT_SLIP" }]);
    const saved = records("BANK_DEPOSIT", 2025).find((r) => r.id === request.id)!;
    expect(saved.documents).toEqual([{ path: uploaded[0].name, type: "DEPOSIT_SLIP" }]);
    // The page was named with the id the deposit was then created under.
    expect(uploaded[0].originalName.startsWith(`DS-${request.id}-`)).toBe(true);
    await p.locator(`tr[data-row-id="${request.id}"] td[data-column-id="docs"] [data-slot="attachment-chip"]`).waitFor();
  }, SLOW);

  it("opens the recent documents of the page's kind from the Documents button and the shortcut", async () => {
    const p = await openPage("/bank-payments", "bank-payments");
    await p.getByRole("button", { name: "Documents", exact: true }).click();
    const browser = p.getByRole("dialog", { name: "Browse Documents" });
    await browser.waitFor();
    await expect.poll(() => browser.getByTestId("browser-card").count()).toBeGreaterThan(0);
    expect(received("get_recent_documents").at(-1)!.params).toMatchObject({ entityType: "BANK_PAYMENT", limit: 50 });
    // Browsing only: no card offers to attach.
    await browser.getByTestId("browser-card").first().hover();
    expect(await browser.getByRole("button", { name: "Attach" }).count()).toBe(0);
    await saveShot(p, SHOTS, `documents-browser.png`);
    await p.keyboard.press("Escape");
    await browser.waitFor({ state: "detached" });

    await p.getByRole("link", { name: "Bank Daily Deposits" }).first().click();
    await p.locator('[data-slot="bank-daily-deposits"] table').first().waitFor();
    const before = received("get_recent_documents").length;
    await p.keyboard.press("Alt+KeyD");
    await browser.waitFor();
    // The dialog shows before its read reaches the server: the read is waited for, not taken
    // from the log as it was when the dialog showed. Only the new page's kind is asked for.
    await receivedSoFar(suite.server);
    const reads = received("get_recent_documents").slice(before);
    expect(reads.map((r) => r.params)).toEqual([expect.objectContaining({ entityType: "BANK_DEPOSIT", limit: 50 })]);
  }, SLOW);
});
