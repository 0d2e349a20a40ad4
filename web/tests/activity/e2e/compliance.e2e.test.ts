// The dashboard's documents compliance tables in Chromium against the seeded test server: a chip
// opens the viewer, the upload button attaches a page through the attach dialog, and a chip's
// remove button detaches its document (or brings it back when the server refuses); the data
// columns filter and highlight the search as the record table's do, and show only what the user
// may see.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openSignedIn, openWindow, receivedSoFar, signIn, toast } from "../../nav/e2e/session";
import { pictureBytes } from "../../documents/e2e/fixtures";

const SHOTS = shotsDir("velk-activity-shots");
const suite = browserSuite({ server: { seed: true } });
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const server = () => suite.server as any;
const YEAR = new Date().getFullYear();
// Each compliance table draws a few hundred rows of chips; a loaded machine takes its time.
const SLOW = 120_000;

type Doc = { path: string; type: string };
type Payment = { id: number; documents: Doc[]; favoredTo?: string; chequeNo?: string };

const payments = (): Payment[] => server().recordStore.list("BANK_PAYMENT", YEAR);
const paymentNow = (id: number): Payment => payments().find((r) => r.id === id)!;
const withType = (r: Payment, type: string) => r.documents.filter((d) => d.type === type);

async function compliance(who: "Admin" | "Cashier" = "Admin"): Promise<Page> {
  let p: Page;
  if (who === "Admin") {
    p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/dashboard");
  } else p = await openSignedIn(suite, who as never, "/dashboard");
  await p.getByRole("tab", { name: "Documents Compliance" }).click();
  await p.locator('[data-slot="compliance-table"][data-kind="BANK_PAYMENT"]').waitFor();
  return p;
}

const cell = (p: Page, id: number, type: string) => p.locator(`[data-slot="compliance-row"][data-id="${id}"] [data-slot="doc-cell"][data-type="${type}"]`);

describe("documents compliance cells", () => {
  it("a chip opens the viewer; the upload button attaches a page that then shows as a chip", async () => {
    const filed = payments().find((r) => withType(r, "PAYMENT_VOUCHER").length === 1)!;
    const voucher = withType(filed, "PAYMENT_VOUCHER")[0];
    const p = await compliance();

    // The chip is the shared one, with the voucher's first page, and opens the shared viewer.
    const chip = cell(p, filed.id, "PAYMENT_VOUCHER").locator('[data-slot="doc-chip"]');
    await chip.getByTestId("attachment-chip").click();
    const viewer = p.getByTestId("document-viewer");
    await viewer.waitFor();
    expect(await viewer.getByRole("heading").textContent()).toBe(voucher.path);
    expect(await viewer.getByTestId("viewer-position").textContent()).toBe("1 of 1");
    await viewer.getByTitle("Download").waitFor();
    expect(await viewer.getByTitle("Download").getAttribute("href")).toMatch(new RegExp(`/attachments/${voucher.path}$`));
    await saveShot(p, SHOTS, "compliance-viewer.png");
    // Looking at a document selects the row but opens no record view.
    expect(await p.locator(`[data-slot="compliance-row"][data-id="${filed.id}"]`).getAttribute("data-state")).toBe("selected");
    await viewer.getByRole("button", { name: "Close" }).click();
    await viewer.waitFor({ state: "detached" });
    expect(await p.locator('[data-slot="record-detail"]').count()).toBe(0);

    // A payment without an invoice: its cell's button opens the attach dialog for that record.
    const missing = payments().find((r) => withType(r, "INVOICE").length === 0 && r.documents.length > 0)!;
    const before = missing.documents.map((d) => d.path);
    const target = cell(p, missing.id, "INVOICE");
    await target.getByRole("button", { name: "Upload invoice" }).click();
    const dialog = p.getByTestId("attach-dialog");
    await dialog.waitFor();
    const chooser = p.waitForEvent("filechooser");
    await dialog.locator('[data-testid="doc-tile"][data-doc-type="INVOICE"]').getByText("Click to select file").click();
    await (await chooser).setFiles([{ name: "supplier-invoice.png", mimeType: "image/png", buffer: await pictureBytes(p, 60, 80) }]);
    await saveShot(p, SHOTS, "compliance-attach.png");
    await dialog.getByTestId("attach-upload").click();
    await dialog.waitFor({ state: "detached" });

    const attached = server().received({ command: "attach_document_to_record" });
    expect(attached).toHaveLength(1);
    expect(attached[0].params).toMatchObject({ entityType: "BANK_PAYMENT", id: missing.id, documentType: "INVOICE" });
    const added = attached[0].params.filePath as string;
    await target.locator(`[data-slot="doc-chip"][data-path="${added}"]`).waitFor();
    expect(await target.locator('[data-slot="doc-chip"]').count()).toBe(1);
    expect(await target.getByRole("button", { name: "Upload invoice" }).count()).toBe(0);
    expect(paymentNow(missing.id).documents).toEqual([...before.map((path) => missing.documents.find((d) => d.path === path)), { path: added, type: "INVOICE" }]);
    // The other cells of the row keep what they had.
    for (const d of missing.documents) await cell(p, missing.id, d.type).locator(`[data-slot="doc-chip"][data-path="${d.path}"]`).waitFor();
  }, SLOW);

  it("a chip's remove button asks, detaches the document, and a refused removal brings the chip back", async () => {
    const filed = payments().filter((r) => withType(r, "PAYMENT_VOUCHER").length === 1 && withType(r, "CHEQUE_COPY").length === 1)[0]!;
    const [voucher] = withType(filed, "PAYMENT_VOUCHER");
    const [cheque] = withType(filed, "CHEQUE_COPY");
    const p = await compliance();
    await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 });

    const remove = async (type: string) => {
      const chip = cell(p, filed.id, type).locator('[data-slot="doc-chip"]');
      await chip.hover();
      await chip.getByTitle("Remove attachment").click();
      await p.getByText("Remove attachment?").waitFor();
      await p.getByRole("button", { name: "Remove", exact: true }).click();
    };

    // Cancel keeps the chip and sends nothing.
    const chip = cell(p, filed.id, "PAYMENT_VOUCHER").locator('[data-slot="doc-chip"]');
    await chip.hover();
    await chip.getByTitle("Remove attachment").click();
    await p.getByRole("button", { name: "Cancel" }).click();
    await p.getByText("Remove attachment?").waitFor({ state: "detached" });
    expect(await receivedSoFar(suite.server)).not.toContain("delete_attachment");

    await remove("PAYMENT_VOUCHER");
    await toast(p, "Attachment removed").waitFor();
    await expect.poll(() => cell(p, filed.id, "PAYMENT_VOUCHER").locator('[data-slot="doc-chip"]').count()).toBe(0);
    await cell(p, filed.id, "PAYMENT_VOUCHER").getByRole("button", { name: "Upload payment voucher" }).waitFor();
    expect(paymentNow(filed.id).documents.map((d) => d.path)).not.toContain(voucher.path);

    // The server refuses: the chip comes back and the refusal is shown.
    await server().controls.get("script")({ command: "delete_attachment", reply: { error: "Record is locked by the auditor" }, times: 1 });
    await remove("CHEQUE_COPY");
    await toast(p, "Record is locked by the auditor").waitFor();
    await cell(p, filed.id, "CHEQUE_COPY").locator(`[data-slot="doc-chip"][data-path="${cheque.path}"]`).waitFor();
    expect(paymentNow(filed.id).documents.map((d) => d.path)).toContain(cheque.path);
  }, SLOW);
});

describe("the compliance table's search and filters", () => {
  const table = (p: Page) => p.locator('[data-slot="compliance-table"][data-kind="BANK_PAYMENT"]');
  const shownIds = (p: Page) => table(p).locator('[data-slot="compliance-row"]').evaluateAll((rows) => rows.map((r) => Number(r.getAttribute("data-id"))));
  const marks = (p: Page) => p.evaluate(() => [...((CSS as any).highlights.get("velk-search") ?? [])].map((r: Range) => r.toString())); // eslint-disable-line @typescript-eslint/no-explicit-any
  const headers = (p: Page) => table(p).locator("thead th").allTextContents();

  it("narrows the rows by a column's ticked value and marks the search in the cells", async () => {
    const all = payments();
    const payee = all.find((r) => r.favoredTo && all.filter((o) => o.favoredTo === r.favoredTo).length > 1)!.favoredTo!;
    // A ticked value keeps the cells that read the same in any case, as on the record pages.
    const theirs = all.filter((r) => r.favoredTo?.toLowerCase() === payee.toLowerCase()).map((r) => r.id);
    const p = await compliance();

    await table(p).locator('th[data-column-id="favoredTo"]').hover();
    await table(p).getByRole("button", { name: "Filter favoredTo" }).click();
    const filter = p.locator('[data-slot="column-filter"]');
    await filter.getByPlaceholder("Search…").fill(payee);
    await filter.locator("label").filter({ has: p.getByText(payee, { exact: true }) }).getByRole("checkbox").click();
    await expect.poll(() => shownIds(p).then((ids) => ids.sort())).toEqual([...theirs].sort());
    expect(await table(p).locator('[data-slot="compliance-shown"]').textContent()).toBe(`Showing ${theirs.length} of ${all.length} records`);
    await p.keyboard.press("Escape");

    // The search goes through the filtered rows, and its matches are marked where they are shown.
    const word = payee.split(" ")[0];
    await table(p).getByLabel("Search table").fill(word.toLowerCase());
    await expect.poll(() => marks(p).then((m) => m.length)).toBeGreaterThanOrEqual(theirs.length);
    expect(new Set((await marks(p)).map((m) => m.toLowerCase()))).toEqual(new Set([word.toLowerCase()]));
    expect(await table(p).locator('[data-slot="search-count"]').textContent()).toBe(`${theirs.length} of ${all.length}`);
    await saveShot(p, SHOTS, "compliance-filtered.png");
    await table(p).getByLabel("Search table").fill("no such payee zzz");
    await table(p).getByText('No records match "no such payee zzz".').waitFor();
    expect(await marks(p)).toEqual([]);
  }, SLOW);

  it("shows a user only the columns they may see, and not in the record's view either", async () => {
    // The seeded Cashier sees payments' PV numbers and amounts, not their cheques or payees.
    const p = await compliance("Cashier");
    await expect.poll(() => headers(p).then((h) => h.slice(0, 3))).toEqual(["PV No", "Amount", "CHEQUE COPY"]);
    const payment = payments().find((r) => r.chequeNo) as Payment & { chequeNo: string };
    await table(p).locator(`[data-slot="compliance-row"][data-id="${payment.id}"] td[data-column-id="amount"]`).click();
    const detail = p.locator('[data-slot="record-detail"]');
    await detail.getByText("PV No").waitFor();
    expect(await detail.textContent()).not.toContain("Cheque No");
    expect(await detail.textContent()).not.toContain(payment.chequeNo);
    await p.keyboard.press("Escape");
    // Receipts are not limited for the Cashier.
    await p.getByRole("tab", { name: /^Bank Receipts/ }).click();
    const receipts = p.locator('[data-slot="compliance-table"][data-kind="BANK_RECEIPT"] thead th');
    await expect.poll(() => receipts.allTextContents().then((h) => h.slice(0, 3))).toEqual(["Chq No", "Favoured To", "Amount"]);
  }, SLOW);
});
