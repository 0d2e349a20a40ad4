// @vitest-environment node
// Phone upload in Chromium: the attach dialog's QR code, decoded and opened in a second,
// phone-sized page that sends two photos; the desktop follows the pushes and attaches them.
import { createRequire } from "node:module";

import { devices, type Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { saveShot, shotsDir } from "../../support/browser";
import { pictureBytes } from "./fixtures";
import { addPayment, docsSuite, paymentOf } from "./suite";

const s = docsSuite();
// Each test starts a seeded server and a signed-in page; the machine is shared.
const SLOW = 120_000;
const require = createRequire(import.meta.url);

// The text of the QR code in `selector`, read from a screenshot with jsQR.
async function readQr(page: Page, selector: string): Promise<string> {
  const png = await page.locator(selector).first().screenshot();
  await page.addScriptTag({ path: require.resolve("jsqr") });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const pad = 40;
    const c = document.createElement("canvas");
    c.width = img.width + pad * 2;
    c.height = img.height + pad * 2;
    const ctx = c.getContext("2d")!;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, c.width, c.height);
    ctx.drawImage(img, pad, pad);
    const data = ctx.getImageData(0, 0, c.width, c.height);
    return (window as any).jsQR(data.data, c.width, c.height)?.data ?? "";
  }, png.toString("base64"));
}

async function phonePage(): Promise<Page> {
  const context = await s.newContext({ ...devices["Pixel 5"] });
  return context.newPage();
}

describe("phone upload", () => {
  it("two photos sent from the phone are finalised as PV-77-p1.jpg and PV-77-p2.jpg", async () => {
    const rec = addPayment(s.server, { pvNo: "77" });
    await s.page.evaluate((r) => (window as any).velk.mount("AttachDocumentsDialog", { open: true, mainType: "BANK_PAYMENT", recordId: r.id, recordData: r }, ["onUploadComplete"]), rec);
    await s.page.getByRole("tab", { name: "MOBILE SCAN" }).click();
    const qrSelector = '[data-testid="mobile-tile"][data-doc-type="PAYMENT_VOUCHER"] [data-testid="upload-qr"] svg';
    await s.page.locator(qrSelector).waitFor();
    await saveShot(s.page, shotsDir("velk-docs"), `mobile-tab.png`);
    const url = await readQr(s.page, qrSelector);
    expect(url).toMatch(new RegExp(`^${s.server.url}/m-upload\\.html\\?sessionId=[0-9a-f]{32}$`));

    const phone = await phonePage();
    await phone.goto(url);
    await phone.getByText("VELK MOBILE UPLOAD").waitFor();
    expect(await phone.getByText("Disconnected").count()).toBe(0);
    expect(await phone.getByText("Uploading PAYMENT VOUCHER").count()).toBe(1);
    await saveShot(phone, shotsDir("velk-docs"), `phone.png`);
    const photo = await pictureBytes(phone, 60, 80, "image/jpeg");
    await phone.getByTestId("take-photo").setInputFiles({ name: "IMG_0001.jpg", mimeType: "image/jpeg", buffer: photo });
    await phone.getByText("1 page sent to the computer").waitFor();
    await phone.getByTestId("choose-file").setInputFiles({ name: "IMG_0002.jpg", mimeType: "image/jpeg", buffer: photo });
    await phone.getByText("2 pages sent to the computer").waitFor();

    const tile = s.page.locator('[data-testid="mobile-tile"][data-doc-type="PAYMENT_VOUCHER"]');
    await tile.getByText("2 PAGES").waitFor();
    expect(await s.page.getByTestId("attach-upload").textContent()).toBe("Upload");
    await s.page.getByTestId("attach-upload").click();
    await s.page.getByTestId("attach-dialog").waitFor({ state: "detached" });

    const complete = s.server.received({ command: "complete_mobile_upload" });
    expect(complete).toHaveLength(1);
    expect((complete[0].params as { fileNames: string[] }).fileNames).toEqual(["PV-77-p1.jpg", "PV-77-p2.jpg"]);
    const docs = paymentOf(s.server, rec.id).documents as Array<{ type: string }>;
    expect(docs.map((d) => d.type)).toEqual(["PAYMENT_VOUCHER", "PAYMENT_VOUCHER"]);

    // The finished session no longer takes pages; the phone says its pages arrived.
    await phone.reload();
    await phone.getByText("Upload Complete!").waitFor();
  }, SLOW);

  it("a push for another dialog's session changes nothing; removing the last page brings the QR code back", async () => {
    const rec = addPayment(s.server, {});
    await s.page.evaluate((r) => (window as any).velk.mount("AttachDocumentsDialog", { open: true, mainType: "BANK_PAYMENT", recordId: r.id, recordData: r }), rec);
    await s.page.getByRole("tab", { name: "MOBILE SCAN" }).click();
    const tile = s.page.locator('[data-testid="mobile-tile"][data-doc-type="INVOICE"]');
    await tile.getByTestId("upload-qr").waitFor();
    const url = (await tile.getByTestId("upload-qr").getAttribute("data-url"))!;
    const id = new URL(url).searchParams.get("sessionId")!;
    const refreshes = () => s.server.received({ command: "get_mobile_upload_files" }).length;
    const before = refreshes();
    s.server.push("DATA_CHANGED", { action: "attachment_uploaded", session_id: "someone-else", sub_type: "INVOICE" });
    // The same push for this dialog's session, behind it on the connection, refreshes once.
    s.server.push("DATA_CHANGED", { action: "attachment_uploaded", session_id: id, sub_type: "INVOICE" });
    await expect.poll(refreshes).toBeGreaterThan(before);
    expect(refreshes()).toBe(before + 1);
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(await pictureBytes(s.page, 10, 10, "image/jpeg"))]), "p.jpg");
    expect((await fetch(`${s.server.url}/api/upload/${id}`, { method: "POST", body: form })).status).toBe(200);
    await tile.getByText("1 PAGE").waitFor();
    await tile.getByTestId("tile-page").hover();
    await tile.getByTitle("Remove page").click();
    await tile.getByTestId("upload-qr").waitFor();
    expect(await s.page.getByTestId("attach-upload").textContent()).toBe("Close");
  }, SLOW);

  it.each([
    ["an unknown session", async () => "0123456789abcdef0123456789abcdef", "Session not found - please request a new QR code from your computer"],
    ["no session id", async () => "", "Invalid session ID"],
  ])("the phone page with %s shows the error card", async (_name, id, text) => {
    const phone = await phonePage();
    const sessionId = await id();
    await phone.goto(`${s.server.url}/m-upload.html${sessionId ? `?sessionId=${sessionId}` : ""}`);
    await phone.getByText("Upload Failed").waitFor();
    expect(await phone.getByText(text).count()).toBe(1);
    expect(await phone.getByText("Please request a new QR code from your computer.").count()).toBe(1);
  }, SLOW);

  it("an expired session shows its text on the phone and refuses uploads", async () => {
    const { id } = await s.page.evaluate(() => (window as any).velk.api.createMobileUploadSession("BANK_PAYMENT", "INVOICE"));
    await s.server.control("expire-session", { id });
    const phone = await phonePage();
    await phone.goto(`${s.server.url}/m-upload.html?sessionId=${id}`);
    await phone.getByText("Session expired - please request a new QR code").waitFor();
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array([1, 2, 3])]), "p.jpg");
    const res = await fetch(`${s.server.url}/api/upload/${id}`, { method: "POST", body: form });
    expect([res.status, await res.text()]).toEqual([410, "Session expired"]);
  }, SLOW);
});
