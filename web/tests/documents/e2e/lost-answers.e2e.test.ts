// @vitest-environment node
// Uploads and phone sessions whose answers come, get lost or come late, in Chromium against the
// test server: whatever the timing, each page ends as one stored file, attached once.
import { devices, type Page } from "playwright-core";
import { describe, it } from "vitest";

import { expect } from "../../support/browser";

import { pictureBytes } from "./fixtures";
import { addPayment, calls, docsSuite, files, paymentOf } from "./suite";

const s = docsSuite();
// Each test starts a seeded server and a signed-in page; the machine is shared.
const SLOW = 120_000;
// Past the page connection's wait for an answer.
const PAST_THE_WAIT_MS = 31_000;

type Server = typeof s.server;
type Handler = (ctx: unknown) => unknown;
const handlerOf = (server: Server, command: string) =>
  (server as unknown as { commands: Map<string, { handler: Handler }> }).commands.get(command)!.handler;

// A reply held until the test lets it go: the command runs then, and its answer follows.
function held(server: Server, command: string) {
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  let ran!: () => void;
  const done = new Promise<void>((r) => (ran = r));
  server.script(command, { fn: (ctx: unknown) => gate.then(() => handlerOf(server, command)(ctx)).finally(ran) }, { times: 1 });
  return { release, ran: done };
}

async function openDialog(page: Page, rec: Record<string, unknown>) {
  await page.evaluate(
    (r) => (window as any).velk.mount("AttachDocumentsDialog", { open: true, mainType: "BANK_PAYMENT", recordId: r.id, recordData: r }, ["onUploadComplete"]),
    rec,
  );
  await page.getByText("Attach Documents").waitFor();
}

const uploadButton = (page: Page) => page.getByTestId("attach-upload");

// A staged page marked as not uploaded: "failed", or "unanswered" when no answer came (it may be stored).
const notUploaded = (page: Page) => page.getByTestId("page-failure");

// Clicks Upload and waits until the routine ended: the dialog closed, a page was marked as not
// uploaded, or the dialog said what else failed.
async function uploadOnce(page: Page, failure?: RegExp) {
  await uploadButton(page).click();
  await Promise.race([
    page.getByTestId("attach-dialog").waitFor({ state: "detached" }),
    notUploaded(page).first().waitFor(),
    ...(failure ? [page.getByText(failure).first().waitFor()] : []),
  ]);
}

// The user clicks Upload until the dialog closes, at most twice.
async function uploadAndRetry(page: Page, failure: RegExp | undefined, row: { first?: () => Promise<void>; beforeRetry?: () => Promise<void>; unanswered?: boolean }) {
  const first = uploadOnce(page, failure);
  await row.first?.();
  await first;
  if (row.unanswered) {
    // A page whose upload got no answer is marked so, never called failed.
    expect(await notUploaded(page).getAttribute("data-state")).toBe("unanswered");
    expect(await page.getByText(/Failed to upload/).count()).toBe(0);
  }
  if (await page.getByTestId("attach-dialog").isVisible()) {
    await row.beforeRetry?.();
    await uploadButton(page).click();
  }
}

const reportedPaths = async (page: Page) => (await calls(page, "onUploadComplete")).map(([, ref]) => (ref as { path: string }).path);

interface UploadRow {
  /** Set before the first Upload; answers what the row does while it runs and before a retry. */
  arrange: (at: { server: Server; page: Page; sessionId?: string }) => Promise<{ first?: () => Promise<void>; beforeRetry?: () => Promise<void> }>;
  /** The name the stored file ends with, when not the one the desk gives it. */
  storedAs?: string;
  /** What the dialog says when the first Upload fails, when not the upload's own failure. */
  failure?: RegExp;
  /** The first upload gets no answer: its page is marked as unanswered, not failed. */
  unanswered?: boolean;
}

const UPLOAD_TIMINGS: Array<[string, UploadRow]> = [
  ["answered", { arrange: async () => ({}) }],
  [
    "lost over HTTP with the file stored, carried again over the WebSocket",
    { arrange: async ({ server }) => (await server.control("upload", { lose: true }), {}) },
  ],
  [
    "lost over HTTP and over the WebSocket with the file stored, then retried",
    {
      arrange: async ({ server }) => {
        await server.control("upload", { lose: true });
        server.script("upload_file", { swallow: true, terminateAfter: true }, { times: 1 });
        return { beforeRetry: async () => void (await server.control("upload", { normal: true })) };
      },
      unanswered: true,
    },
  ],
  [
    "lost without the file stored, then retried",
    {
      arrange: async ({ server }) => {
        await server.control("upload", { destroy: true });
        server.script("upload_file", { noReply: true, terminateAfter: true }, { times: 1 });
        return { beforeRetry: async () => void (await server.control("upload", { normal: true })) };
      },
      unanswered: true,
    },
  ],
  [
    "answered after the wait, then retried",
    {
      arrange: async ({ server, page }) => {
        await server.control("upload", { destroy: true });
        const late = held(server, "upload_file");
        return {
          first: async () => {
            await server.waitForCommand("upload_file", { timeoutMs: 30_000 });
            await page.clock.fastForward(PAST_THE_WAIT_MS);
          },
          beforeRetry: async () => {
            late.release();
            await late.ran;
            await server.control("upload", { normal: true });
          },
        };
      },
    },
  ],
  [
    "stored, its attach's answer lost after the record got it, then retried",
    {
      arrange: async ({ server }) => (server.script("attach_document_to_record", { swallow: true, terminateAfter: true }, { times: 1 }), {}),
      // Unanswered, not failed: the page says so.
      failure: /has not answered yet/,
    },
  ],
];

const COMPLETION_TIMINGS: Array<[string, UploadRow]> = [
  ["answered", { arrange: async () => ({}) }],
  [
    "lost after the server completed the session",
    { arrange: async ({ server }) => (server.script("complete_mobile_upload", { swallow: true, terminateAfter: true }, { times: 1 }), {}) },
  ],
  [
    "lost before the server completed the session",
    { arrange: async ({ server }) => (server.script("complete_mobile_upload", { noReply: true, terminateAfter: true }, { times: 1 }), {}) },
  ],
  [
    "refused: the session expired before Upload",
    {
      arrange: async ({ server, sessionId }) => (await server.control("expire-session", { id: sessionId }), {}),
      // A closed session renames nothing: its page is attached as the phone sent it.
      storedAs: "IMG_1.jpg",
    },
  ],
  [
    "answered after the wait, the session completed only after the desk asked",
    {
      arrange: async ({ server, page }) => {
        const late = held(server, "complete_mobile_upload");
        return {
          first: async () => {
            await server.waitForCommand("complete_mobile_upload", { timeoutMs: 30_000 });
            await page.clock.fastForward(PAST_THE_WAIT_MS);
          },
          beforeRetry: async () => {
            late.release();
            await late.ran;
          },
        };
      },
    },
  ],
];

// How the phone's send is answered; the user chooses the same file again after a failure.
const PHONE_TIMINGS: Array<[string, Record<string, boolean> | null]> = [
  ["answered", null],
  ["lost with the page stored", { lose: true }],
  ["lost before the page was stored", { destroy: true }],
];

async function openMobileTab(page: Page) {
  await page.getByRole("tab", { name: "MOBILE SCAN" }).click();
  const tile = page.locator('[data-testid="mobile-tile"][data-doc-type="PAYMENT_VOUCHER"]');
  await tile.getByTestId("upload-qr").waitFor();
  const url = (await tile.getByTestId("upload-qr").getAttribute("data-url"))!;
  return { tile, url, id: new URL(url).searchParams.get("sessionId")! };
}

describe.concurrent("lost and late answers: one stored file and one attachment per page", () => {
  it.each(UPLOAD_TIMINGS)("a page uploaded from the desk, %s", async (_name, row) => {
    await s.page.clock.install();
    const rec = addPayment(s.server, { pvNo: "41" });
    await openDialog(s.page, rec);
    const bytes = await pictureBytes(s.page, 40, 30);
    const chooser = s.page.waitForEvent("filechooser");
    await s.page.locator('[data-testid="doc-tile"][data-doc-type="PAYMENT_VOUCHER"]').getByText("Click to select file").click();
    await (await chooser).setFiles([{ name: "a.png", mimeType: "image/png", buffer: bytes }]);
    const steps = await row.arrange({ server: s.server, page: s.page });

    await uploadAndRetry(s.page, row.failure, { ...steps, unanswered: row.unanswered });
    await s.page.getByTestId("attach-dialog").waitFor({ state: "detached" });

    const stored = await files(s.server);
    expect(stored.map((f) => f.originalName)).toEqual(["PV-41.png"]);
    expect(paymentOf(s.server, rec.id).documents).toEqual([{ path: stored[0].name, type: "PAYMENT_VOUCHER" }]);
    expect(s.server.received({ command: "attach_document_to_record" })).toHaveLength(1);
    expect(await reportedPaths(s.page)).toEqual([stored[0].name]);
  }, SLOW);

  it.each(COMPLETION_TIMINGS)("a page from the phone, its session's completion %s", async (_name, row) => {
    await s.page.clock.install();
    const rec = addPayment(s.server, { pvNo: "77" });
    await openDialog(s.page, rec);
    const { tile, id } = await openMobileTab(s.page);
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(await pictureBytes(s.page, 20, 20, "image/jpeg"))]), "IMG_1.jpg");
    expect((await fetch(`${s.server.url}/api/upload/${id}`, { method: "POST", body: form })).status).toBe(200);
    await tile.getByText("1 PAGE").waitFor();
    const steps = await row.arrange({ server: s.server, page: s.page, sessionId: id });

    await uploadAndRetry(s.page, /failed to attach/, steps);
    await s.page.getByTestId("attach-dialog").waitFor({ state: "detached" });

    const stored = await files(s.server);
    expect(stored).toHaveLength(1);
    expect(paymentOf(s.server, rec.id).documents).toEqual([{ path: stored[0].name, type: "PAYMENT_VOUCHER" }]);
    expect(await reportedPaths(s.page)).toEqual([stored[0].name]);
    expect(stored[0].originalName).toBe(row.storedAs ?? "PV-77.jpg");
  }, SLOW);

  it("a phone page edited at the desk, its answer lost with the edit stored: not answered yet, then done after all, never failed", async () => {
    const rec = addPayment(s.server, { pvNo: "79" });
    await openDialog(s.page, rec);
    const { tile, id } = await openMobileTab(s.page);
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(await pictureBytes(s.page, 20, 30, "image/jpeg"))]), "IMG_2.jpg");
    expect((await fetch(`${s.server.url}/api/upload/${id}`, { method: "POST", body: form })).status).toBe(200);
    await tile.getByText("1 PAGE").waitFor();
    const pageOf = async () => ((await s.server.control("upload-sessions")) as Array<{ id: string; files: Array<{ filePath: string }> }>).find((x) => x.id === id)!.files;
    const before = String((await pageOf())[0].filePath);
    await s.page.evaluate(() => {
      const seen: string[] = [];
      (window as any).__toasts = seen;
      new MutationObserver(() => {
        for (const t of document.querySelectorAll("[data-sonner-toast]")) if (t.textContent && !seen.includes(t.textContent)) seen.push(t.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await s.server.control("phone-upload", { lose: true });
    await tile.getByTestId("tile-page").hover();
    await tile.getByTitle("Edit image").click();
    await s.page.getByRole("button", { name: "Rotate Left" }).click();
    await s.page.getByRole("button", { name: "Save Edits" }).click();
    await s.page.locator("[data-sonner-toast]", { hasText: "Done after all" }).waitFor();
    await s.server.control("phone-upload", { normal: true });
    const after = await pageOf();
    expect(after).toHaveLength(1);
    expect(after[0].filePath).not.toBe(before);
    await expect.poll(() => tile.getByTestId("tile-page").locator("img").getAttribute("src")).toContain(after[0].filePath);
    const said: string[] = await s.page.evaluate(() => (window as any).__toasts);
    expect(said).toEqual([
      "The server has not answered yetIt may already be done. Nothing more is sent for it until the server answers or the change shows.",
      "Done after allThe server has it: the page shows it now.",
    ]);
  }, SLOW);

  it.each(PHONE_TIMINGS)("a page sent from the phone, its answer %s", async (_name, mode) => {
    const rec = addPayment(s.server, { pvNo: "78" });
    await openDialog(s.page, rec);
    const { tile, url, id } = await openMobileTab(s.page);
    const phone = await (await s.newContext({ ...devices["Pixel 5"] })).newPage();
    await phone.goto(url);
    await phone.getByText("VELK MOBILE UPLOAD").waitFor();
    const photo = { name: "IMG_0001.jpg", mimeType: "image/jpeg", buffer: await pictureBytes(phone, 30, 40, "image/jpeg") };
    if (mode) {
      await s.server.control("phone-upload", mode);
      await phone.getByTestId("choose-file").setInputFiles(photo);
      await phone.getByText("Failed to fetch").waitFor();
      await s.server.control("phone-upload", { normal: true });
    }
    await phone.getByTestId("choose-file").setInputFiles(photo);
    await phone.getByText("1 page sent to the computer").waitFor();

    const sessions = (await s.server.control("upload-sessions")) as Array<{ id: string; files: unknown[] }>;
    expect(sessions.find((x) => x.id === id)!.files).toHaveLength(1);
    await tile.getByText("1 PAGE").waitFor();
    await uploadButton(s.page).click();
    await s.page.getByTestId("attach-dialog").waitFor({ state: "detached" });
    const stored = await files(s.server);
    expect(stored.map((f) => f.originalName)).toEqual(["PV-78.jpg"]);
    expect(paymentOf(s.server, rec.id).documents).toEqual([{ path: stored[0].name, type: "PAYMENT_VOUCHER" }]);
  }, SLOW);
});
