// @vitest-environment node
// The viewer and the image editor in Chromium: paging, PDF pages, fallbacks, turning, cropping,
// and replacing a stored picture with its undo.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { saveShot, shotsDir } from "../../support/browser";
import { pdfBytes, pictureBytes } from "./fixtures";
import { addPayment, calls, docsSuite, paymentOf, sentSoFar, storeFile } from "./suite";

const s = docsSuite();
// Each test starts a seeded server and a signed-in page; the machine is shared.
const SLOW = 120_000;

const position = (page: Page) => page.getByTestId("viewer-position").textContent();

async function mountViewer(page: Page, props: Record<string, unknown>) {
  await page.evaluate((p) => (window as any).velk.mount("DocumentViewer", { open: true, ...p }, ["onReplaced"]), props);
  await page.getByTestId("document-viewer").waitFor();
}

// The editor over a picture made in the page; answers once it shows the picture's size.
async function mountEditor(page: Page, width: number, height: number) {
  await page.evaluate(
    async ([w, h]) => {
      const c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      c.getContext("2d")!.fillRect(0, 0, w, h);
      const blob: Blob = await new Promise((r) => c.toBlob((b) => r(b!), "image/png"));
      (window as any).velk.mount("ImageEditDialog", { open: true, file: new File([blob], "scan.png", { type: "image/png" }) }, ["onSave"]);
    },
    [width, height],
  );
  await page.getByTestId("image-size").waitFor();
}

// Width, height and type of the file the editor saved.
const savedPicture = (page: Page) =>
  page.evaluate(async () => {
    const [, [file, name]] = (window as any).velk.calls.find(([c]: [string]) => c === "onSave");
    const bitmap = await createImageBitmap(file);
    return { width: bitmap.width, height: bitmap.height, type: file.type, name };
  });

describe("document viewer", () => {
  it("pages circularly with the arrow keys and draws every page of a PDF", async () => {
    const a = storeFile(s.server, "a.png", await pictureBytes(s.page, 60, 40));
    const pdf = storeFile(s.server, "two.pdf", pdfBytes(2));
    const b = storeFile(s.server, "b.png", await pictureBytes(s.page, 40, 60, "image/png", "#cc3333"));
    await mountViewer(s.page, { files: [a, pdf, b] });
    expect(await position(s.page)).toBe("1 of 3");
    await s.page.keyboard.press("ArrowLeft");
    expect(await position(s.page)).toBe("3 of 3");
    await s.page.keyboard.press("ArrowRight");
    expect(await position(s.page)).toBe("1 of 3");
    await s.page.keyboard.press("ArrowRight");
    expect(await position(s.page)).toBe("2 of 3");
    await expect.poll(() => s.page.locator('[data-testid="pdf-pages"] canvas').count(), { timeout: 15_000 }).toBe(2);
    expect(await s.page.getByRole("heading", { name: pdf }).count()).toBe(1);
    await saveShot(s.page, shotsDir("velk-docs"), `viewer-pdf.png`);
  }, SLOW);

  it("draws two PDFs, their thumbnails and both again on the page's one PDF worker", async () => {
    // Every worker the page starts, by its script.
    await s.page.evaluate(() => {
      const started: string[] = ((window as any).__workers = []);
      const Base = window.Worker;
      window.Worker = class extends Base {
        constructor(url: string | URL, options?: WorkerOptions) {
          super(url, options);
          started.push(new URL(String(url), location.href).pathname);
        }
      };
    });
    const one = storeFile(s.server, "one.pdf", pdfBytes(2));
    const two = storeFile(s.server, "two.pdf", pdfBytes(3));
    await mountViewer(s.page, { files: [one, two] });
    const ready = (pages: number) =>
      expect
        .poll(async () => [await s.page.locator('[data-testid="pdf-pages"] canvas').count(), await s.page.locator('[data-pdf-thumbnail="ready"]').count()], { timeout: 30_000 })
        .toEqual([pages, 2]);
    await ready(2);
    await s.page.keyboard.press("ArrowRight");
    await ready(3);
    await s.page.evaluate(() => (window as any).velk.update({ open: false }));
    await s.page.getByTestId("document-viewer").waitFor({ state: "detached" });
    await mountViewer(s.page, { files: [one, two] });
    await ready(2);
    expect(await s.page.evaluate(() => (window as any).__workers)).toEqual(["/pdf.worker.min.mjs"]);
  }, SLOW);

  it("shows 'Preview not available' for a broken PDF, an empty one and an unknown kind", async () => {
    const broken = storeFile(s.server, "broken.pdf", Buffer.from("%PDF-1.4 not really"));
    const empty = storeFile(s.server, "empty.pdf", new Uint8Array(0));
    const text = storeFile(s.server, "notes.txt", Buffer.from("hello"));
    for (const file of [broken, empty, text]) {
      await mountViewer(s.page, { files: [file] });
      await s.page.getByText("Preview not available").waitFor({ timeout: 15_000 });
      expect(await s.page.getByRole("button", { name: "Open File" }).count()).toBe(1);
      await s.page.evaluate(() => (window as any).velk.update({ open: false }));
    }
  }, SLOW);

  it("a turned picture is saved with width and height swapped, in the type its new name says", async () => {
    await mountEditor(s.page, 40, 20);
    await s.page.getByRole("button", { name: "Rotate Right" }).click();
    expect(await s.page.getByTestId("image-size").textContent()).toBe("20 × 40 · 90°");
    await s.page.getByLabel("Filename").fill("turned.jpg");
    await saveShot(s.page, shotsDir("velk-docs"), `editor.png`);
    await s.page.getByRole("button", { name: "Save Edits" }).click();
    // The picture is encoded before the save is called.
    await expect.poll(() => s.page.evaluate(() => (window as any).velk.calls.some(([c]: [string]) => c === "onSave"))).toBe(true);
    expect(await savedPicture(s.page)).toEqual({ width: 20, height: 40, type: "image/jpeg", name: "turned.jpg" });
  }, SLOW);

  it("a crop rectangle dragged smaller than 20 pixels stays 20 pixels wide and high", async () => {
    await mountEditor(s.page, 200, 100);
    await s.page.getByRole("button", { name: "Crop" }).click();
    await s.page.getByText("Drag edges or corners to adjust crop").waitFor();
    const handle = s.page.locator('[data-handle="se"]');
    const box = (await handle.boundingBox())!;
    await s.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const start = (await s.page.getByTestId("crop-rect").boundingBox())!;
    await s.page.mouse.down();
    // Down to 5 × 5 pixels, short of the opposite corner (past it the rectangle flips).
    await s.page.mouse.move(start.x + 5, start.y + 5, { steps: 5 });
    await s.page.mouse.up();
    const rect = (await s.page.getByTestId("crop-rect").boundingBox())!;
    expect(Math.round(rect.width)).toBe(20);
    expect(Math.round(rect.height)).toBe(20);
    await s.page.getByRole("button", { name: "Apply Crop" }).click();
    await expect.poll(() => s.page.getByTestId("image-size").textContent()).toBe("20 × 20");
  }, SLOW);

  it("replaces a stored picture and puts it back with Undo", async () => {
    const old = storeFile(s.server, "voucher.png", await pictureBytes(s.page, 40, 20));
    const rec = addPayment(s.server, { documents: [{ path: old, type: "PAYMENT_VOUCHER" }] });
    await mountViewer(s.page, { files: [{ path: old, type: "PAYMENT_VOUCHER" }], entityType: "BANK_PAYMENT", entityId: rec.id });
    const shown = () => s.page.getByRole("img", { name: old }).getAttribute("src");
    await expect.poll(shown).toContain(`/attachments/${old}`);
    await s.page.getByRole("button", { name: "Edit image" }).click();
    await s.page.getByRole("button", { name: "Rotate Left" }).click();
    // The upload's answer is lost after the server stored it: the page sends it again by the
    // command, and its upload key finds the copy stored, so the file is stored once.
    const files = s.server.files.size;
    await s.server.control("upload", { lose: true });
    await s.page.getByRole("button", { name: "Save Edits" }).click();
    await s.page.getByText("Document replaced").waitFor();
    await s.server.control("upload", { normal: true });
    expect(s.server.files.size).toBe(files + 1);
    const docs = paymentOf(s.server, rec.id).documents as Array<{ path: string; type: string }>;
    expect(docs).toHaveLength(1);
    const replacement = docs[0].path;
    expect(replacement).not.toBe(old);
    expect(s.server.received({ command: "replace_document" })[0].params).toMatchObject({ oldFilePath: old, newFilePath: replacement, documentType: "PAYMENT_VOUCHER" });
    await expect.poll(shown).toContain(`/attachments/${replacement}`);
    expect(await calls(s.page, "onReplaced")).toEqual([["onReplaced", [old, replacement]]]);
    await saveShot(s.page, shotsDir("velk-docs"), `replaced.png`);
    await s.page.getByRole("button", { name: "Undo" }).click();
    await s.page.getByText("Document restored").waitFor();
    expect(paymentOf(s.server, rec.id).documents).toEqual([{ path: old, type: "PAYMENT_VOUCHER" }]);
    await expect.poll(shown).toContain(`/attachments/${old}`);
    // The lists that followed the replacement (the row's, the compliance cell's) are told it is undone.
    expect(await calls(s.page, "onReplaced")).toEqual([
      ["onReplaced", [old, replacement]],
      ["onReplaced", [replacement, old]],
    ]);
  }, SLOW);

  it("an image given as a bare path cannot be replaced: it has no document type", async () => {
    const old = storeFile(s.server, "bare.png", await pictureBytes(s.page, 20, 20));
    const rec = addPayment(s.server, { documents: [old] });
    await mountViewer(s.page, { files: [old], entityType: "BANK_PAYMENT", entityId: rec.id });
    await s.page.getByRole("button", { name: "Edit image" }).click();
    await s.page.getByRole("button", { name: "Save Edits" }).click();
    await s.page.getByText("Cannot replace document: missing record info").waitFor();
    await sentSoFar(s.page);
    expect(s.server.received({ command: "upload_file" })).toEqual([]);
    expect(s.server.received({ command: "replace_document" })).toEqual([]);
  }, SLOW);
});
