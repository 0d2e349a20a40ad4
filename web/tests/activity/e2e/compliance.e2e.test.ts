// The dashboard's documents compliance cells in Chromium against the seeded test server: a chip
// opens the viewer, the upload button attaches a page through the attach dialog, and a chip's
// remove button detaches its document (or brings it back when the server refuses).
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, shotsDir } from "../../support/browser";
import { openWindow, signIn, toast } from "../../nav/e2e/session";
import { pictureBytes } from "../../documents/e2e/fixtures";

const SHOTS = shotsDir("velk-activity-shots");
const suite = browserSuite({ server: { seed: true } });
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const server = () => suite.server as any;
const YEAR = new Date().getFullYear();
// Each compliance table draws a few hundred rows of chips; a loaded machine takes its time.
const SLOW = 120_000;

type Doc = { path: string; type: string };
type Payment = { id: number; documents: Doc[] };

const payments = (): Payment[] => server().recordStore.list("BANK_PAYMENT", YEAR);
const paymentNow = (id: number): Payment => payments().find((r) => r.id === id)!;
const withType = (r: Payment, type: string) => r.documents.filter((d) => d.type === type);

async function compliance(): Promise<Page> {
  const p = await openWindow(suite);
  await signIn(p, suite.site.url, "Admin", "/dashboard");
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
    await p.screenshot({ path: join(SHOTS, "compliance-viewer.png") });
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
    await p.screenshot({ path: join(SHOTS, "compliance-attach.png") });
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
    expect(server().received({ command: "delete_attachment" })).toHaveLength(0);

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
