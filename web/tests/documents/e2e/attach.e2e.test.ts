// @vitest-environment node
// The attach dialog in Chromium against the test server: staging pages, naming, attaching,
// replacing, drops, the document browser and closing with pending pages.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { saveShot, shotsDir } from "../../support/browser";
import { pictureBytes } from "./fixtures";
import { addPayment, calls, docsSuite, files, paymentOf, sentSoFar, storeFile } from "./suite";

const s = docsSuite();
// Each test starts a seeded server and a signed-in page; the machine is shared.
const SLOW = 120_000;

async function openDialog(page: Page, props: Record<string, unknown>) {
  await page.evaluate(
    (p) => (window as any).velk.mount("AttachDocumentsDialog", { open: true, mainType: "BANK_PAYMENT", ...p }, ["onUploadComplete", "onAttachmentDeleted"]),
    props,
  );
  await page.getByText("Attach Documents").waitFor();
}

const tile = (page: Page, type: string) => page.locator(`[data-testid="doc-tile"][data-doc-type="${type}"]`);

async function pick(page: Page, type: string, names: string[], opener?: () => Promise<void>) {
  const bytes = await pictureBytes(page, 40, 30);
  const chooser = page.waitForEvent("filechooser");
  await (opener ? opener() : tile(page, type).getByText("Click to select file").click());
  await (await chooser).setFiles(names.map((name) => ({ name, mimeType: "image/png", buffer: bytes })));
}

const upload = (page: Page) => page.getByTestId("attach-upload").click();
const closed = (page: Page) => page.getByTestId("attach-dialog").waitFor({ state: "detached" });

describe("attach dialog", () => {
  it("uploads new pages after a stored one as pages 2 and 3 of 3, in one batch, and reports only them", async () => {
    const stored = storeFile(s.server, "old.png", await pictureBytes(s.page, 10, 10));
    const rec = addPayment(s.server, { pvNo: "123", documents: [{ path: stored, type: "PAYMENT_VOUCHER" }] });
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    const voucher = tile(s.page, "PAYMENT_VOUCHER");
    await expect.poll(() => voucher.getByTestId("page-count").textContent()).toBe("1 PAGE");
    await pick(s.page, "PAYMENT_VOUCHER", ["scan-a.png", "scan-b.png"], () => voucher.getByTitle("Add another page").click());
    await expect.poll(() => voucher.getByTestId("page-count").textContent()).toBe("3 PAGES");
    await saveShot(s.page, shotsDir("velk-docs"), `attach-desktop.png`);
    expect(await s.page.getByTestId("attach-upload").textContent()).toBe("Upload");
    await upload(s.page);
    await closed(s.page);

    const uploaded = (await files(s.server)).filter((f) => f.name !== stored).map((f) => f.originalName);
    expect(uploaded.sort()).toEqual(["PV-123-p2.png", "PV-123-p3.png"]);
    const attaches = s.server.received({ command: "attach_document_to_record" }).map((r) => r.params as Record<string, unknown>);
    expect(attaches).toHaveLength(2);
    expect(new Set(attaches.map((a) => a.batchId)).size).toBe(1);
    expect(attaches[0].batchId).toMatch(/^[0-9a-f-]{36}$/);
    const reported = (await calls(s.page, "onUploadComplete")).map(([, ref]) => ref as { path: string });
    expect(reported.map((r) => r.path)).toEqual(attaches.map((a) => a.filePath));
    expect(reported.map((r) => r.path)).not.toContain(stored);
    expect((paymentOf(s.server, rec.id).documents as unknown[]).length).toBe(3);
  }, SLOW);

  it("for an unsaved record uploads the pages, attaches nothing and reports every page", async () => {
    await openDialog(s.page, { recordData: { chequeNo: "000451" } });
    await pick(s.page, "CHEQUE_COPY", ["cheque.png"]);
    await upload(s.page);
    await closed(s.page);
    const stored = await files(s.server);
    expect(stored.map((f) => f.originalName)).toEqual(["CHQ-000451.png"]);
    await sentSoFar(s.page);
    expect(s.server.received({ command: "attach_document_to_record" })).toEqual([]);
    expect(await calls(s.page, "onUploadComplete")).toEqual([["onUploadComplete", { path: stored[0].name, type: "CHEQUE_COPY" }]]);
  }, SLOW);

  it("attaches a replacing page before it detaches the replaced one", async () => {
    const stored = storeFile(s.server, "old.png", await pictureBytes(s.page, 10, 10));
    const rec = addPayment(s.server, { chequeNo: "77", documents: [{ path: stored, type: "CHEQUE_COPY" }] });
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    const cheque = tile(s.page, "CHEQUE_COPY");
    await cheque.getByTestId("tile-page").hover();
    await pick(s.page, "CHEQUE_COPY", ["new.png"], () => cheque.getByTitle("Replace this page").click());
    await upload(s.page);
    await closed(s.page);
    const writes = s.server.received().filter((r) => ["attach_document_to_record", "delete_attachment"].includes(r.command as string));
    expect(writes.map((r) => r.command)).toEqual(["attach_document_to_record", "delete_attachment"]);
    const [attach, detach] = writes.map((r) => r.params as Record<string, unknown>);
    expect(detach).toMatchObject({ filePath: stored });
    expect(detach.batchId).toBeUndefined();
    expect(attach.batchId).toMatch(/^[0-9a-f-]{36}$/);
    expect(paymentOf(s.server, rec.id).documents).toEqual([{ path: attach.filePath, type: "CHEQUE_COPY" }]);
    expect(await calls(s.page, "onAttachmentDeleted")).toEqual([["onAttachmentDeleted", { path: stored, type: "CHEQUE_COPY" }]]);
  }, SLOW);

  it("after a failed attach, Upload again neither uploads nor attaches a page twice", { retry: 0, timeout: SLOW }, async () => {
    const rec = addPayment(s.server, { pvNo: "9" });
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    await pick(s.page, "PAYMENT_VOUCHER", ["a.png", "b.png"]);
    s.server.script("attach_document_to_record", { error: "database is locked" }, { times: 1 });
    await upload(s.page);
    await s.page.getByText("database is locked").waitFor();
    expect(await s.page.getByTestId("attach-dialog").isVisible()).toBe(true);
    await upload(s.page);
    await closed(s.page);
    expect(await files(s.server)).toHaveLength(2);
    const attached = s.server.received({ command: "attach_document_to_record" }).map((r) => (r.params as { filePath: string }).filePath);
    // The first try failed on the first page; the retry attaches each page once.
    expect(attached.slice(1).sort()).toEqual((await files(s.server)).map((f) => f.name).sort());
    expect((paymentOf(s.server, rec.id).documents as unknown[]).length).toBe(2);
  });

  it("a refused upload keeps its pages staged and marked in the open dialog, sends nothing again, and Upload retries them", async () => {
    const rec = addPayment(s.server, { pvNo: "31" });
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    await pick(s.page, "PAYMENT_VOUCHER", ["a.png", "b.png"]);
    await s.server.control("upload", { status: 413, body: "File too large: the limit is 50 MiB" });
    await upload(s.page);
    await s.page.getByText("Failed to upload PAYMENT VOUCHER: File too large: the limit is 50 MiB").first().waitFor();
    const voucher = tile(s.page, "PAYMENT_VOUCHER");
    await expect.poll(() => voucher.getByTestId("page-failure").count()).toBe(2);
    expect(await voucher.getByTestId("page-count").textContent()).toBe("2 PAGES");
    expect(await s.page.getByTestId("attach-upload").textContent()).toBe("Upload");
    await saveShot(s.page, shotsDir("velk-docs"), `attach-failed.png`);
    // Refused by the server: not carried again over the WebSocket.
    await sentSoFar(s.page);
    expect(s.server.received({ command: "upload_file" })).toEqual([]);
    expect(await calls(s.page, "onUploadComplete")).toEqual([]);

    await s.server.control("upload", { normal: true });
    await upload(s.page);
    await closed(s.page);
    expect((await files(s.server)).map((f) => f.originalName).sort()).toEqual(["PV-31-p1.png", "PV-31-p2.png"]);
    expect((paymentOf(s.server, rec.id).documents as unknown[]).length).toBe(2);
  }, SLOW);

  it("cannot be closed while an upload runs; the pages in flight are uploaded and attached", { retry: 0, timeout: SLOW }, async () => {
    const rec = addPayment(s.server, { pvNo: "32" });
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    await pick(s.page, "INVOICE", ["inv.png"]);
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    await s.page.route((url) => url.pathname === "/api/upload", async (route) => {
      await held;
      await route.continue();
    });
    await upload(s.page);
    await expect.poll(() => s.page.getByTestId("attach-upload").textContent()).toBe("Uploading...");
    await s.page.keyboard.press("Escape");
    expect(await s.page.getByText("You have pending file uploads. What would you like to do?").count()).toBe(0);
    expect(await s.page.getByTestId("attach-dialog").isVisible()).toBe(true);
    expect(await tile(s.page, "INVOICE").getByTestId("page-count").textContent()).toBe("1 PAGE");
    release();
    await closed(s.page);
    expect((paymentOf(s.server, rec.id).documents as unknown[]).length).toBe(1);
  });

  it("drops: without a hovered tile a warning, an empty file an error, a file on a tile a page; the view stays", async () => {
    const rec = addPayment(s.server, {});
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    const before = s.page.url();
    const png = [...(await pictureBytes(s.page, 20, 20))];
    await s.page.evaluate((png) => Object.assign((window as any).__files, { "/home/u/scan 1#.png": png, "/home/u/empty.pdf": [] }), png);
    const emit = (event: string, payload: unknown) => s.page.evaluate(([e, p]) => (window as any).__emit(e, p), [event, payload] as const);

    await emit("velk://drag-drop", { paths: ["/home/u/scan 1#.png"], position: { x: 2, y: 2 } });
    await s.page.getByText("Hover over a document tile before dropping the file").waitFor();

    const box = (await tile(s.page, "INVOICE").boundingBox())!;
    const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await emit("velk://drag-over", { position: centre });
    await expect.poll(() => tile(s.page, "INVOICE").getAttribute("class")).toContain("ring-2");
    await emit("velk://drag-drop", { paths: ["/home/u/empty.pdf"], position: centre });
    await s.page.getByText("File is empty — try again").waitFor();

    await emit("velk://drag-over", { position: centre });
    await emit("velk://drag-drop", { paths: ["/home/u/scan 1#.png"], position: centre });
    await expect.poll(() => tile(s.page, "INVOICE").getByTestId("page-count").textContent()).toBe("1 PAGE");
    expect(s.page.url()).toBe(before);
    await upload(s.page);
    await closed(s.page);
    expect((await files(s.server)).map((f) => f.originalName)).toEqual([`${rec.id} INVOICE.png`]);
  }, SLOW);

  it("attaches a document chosen in the browser on Close, and names stay as given", async () => {
    const other = addPayment(s.server, {});
    const odd = storeFile(s.server, "a/../b#1 \u0007.png", await pictureBytes(s.page, 10, 10));
    await s.page.evaluate(([id, p]) => (window as any).velk.api.attachDocumentToRecord("BANK_PAYMENT", id, p, "INVOICE"), [other.id, odd] as const);
    const rec = addPayment(s.server, {});
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    await tile(s.page, "INVOICE").getByRole("button", { name: "Browse Documents", exact: true }).click();
    const card = s.page.getByTestId("browser-card").filter({ hasText: "a/../b#1" });
    await card.waitFor();
    expect(await card.textContent()).toContain("a/../b#1 \u0007.png");
    await saveShot(s.page, shotsDir("velk-docs"), `browse.png`);
    await card.hover();
    await card.getByRole("button", { name: "Attach" }).click();
    await s.page.getByText("Will be attached as INVOICE on upload.").waitFor();
    expect(await s.page.getByTestId("attach-upload").textContent()).toBe("Close");
    await upload(s.page);
    await closed(s.page);
    expect(s.server.received({ command: "attach_document_to_record" }).at(-1)!.params).toMatchObject({ id: rec.id, filePath: odd, documentType: "INVOICE" });
  }, SLOW);

  it("closing with a pending page asks; Stay keeps the pages, Remove & Close drops them", async () => {
    const rec = addPayment(s.server, {});
    await openDialog(s.page, { recordId: rec.id, recordData: rec });
    await pick(s.page, "INVOICE", ["inv.png"]);
    await s.page.keyboard.press("Escape");
    await s.page.getByText("You have pending file uploads. What would you like to do?").waitFor();
    await saveShot(s.page, shotsDir("velk-docs"), `pending.png`);
    await s.page.getByRole("button", { name: "Stay" }).click();
    expect(await tile(s.page, "INVOICE").getByTestId("page-count").textContent()).toBe("1 PAGE");
    await s.page.keyboard.press("Escape");
    await s.page.getByRole("button", { name: "Remove & Close" }).click();
    await closed(s.page);
    expect(await files(s.server)).toEqual([]);
  }, SLOW);
});
