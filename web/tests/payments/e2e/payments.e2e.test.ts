
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { newDouble, saveShot, shotsDir, type TestServer } from "../../support/browser";
import { holdReconnect, reconnectPage } from "../../support/create-timings";
import { sharedPages } from "../../support/shared-page";
import { receivedSoFar, signIn, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-payments-shots");
// The payments as seeded, put back before each row; whether the last row changed them, so that
// the page reads them again.
const seeded = new WeakMap<TestServer, unknown[]>();
let changed = false;
async function putBack(server: TestServer) {
  const now = (await server.control("records", { kind: "BANK_PAYMENT" })) as unknown[];
  const seed = seeded.get(server) ?? (seeded.set(server, now), now);
  changed = JSON.stringify(now) !== JSON.stringify(seed);
  if (changed) await server.control("records", { kind: "BANK_PAYMENT", records: seed, replace: true });
}
const rows = sharedPages({ reset: putBack });
const suite = rows.suite;
const YEAR = new Date().getFullYear();
const YY = String(YEAR).slice(2);

// A window connected to the suite's server, its clock in New York, where midnight UTC is still
// the day before, so a day read through a Date would show a day early.
function openWindow(): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  return suite.open(double, { width: 1600, timezoneId: "America/New_York" });
}

// A signed-in window on the payments page; with `clock`, its timers run on a clock the test can move.
async function newPayments(clock: boolean): Promise<Page> {
  const p = await openWindow();
  if (clock) await p.clock.install();
  await signIn(p, suite.site.url, "Admin", "/bank-payments");
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

// The rows share a page with a clock and one without; a page whose list or open row the last
// row changed reads it again. `own`: a page of the row's own, for a row whose connection drops.
async function openPayments({ clock = false, own = false } = {}): Promise<Page> {
  if (own) return newPayments(clock);
  return rows.page(clock ? "clock" : "plain", "/bank-payments", () => newPayments(clock), async (p) => {
    if (!changed && (await inlineRow(p).count()) === 0) return;
    await p.reload();
    await p.locator("tbody tr[data-row-id]").first().waitFor();
  });
}

const received = (command: string) => suite.server.received({ command });
const stored = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Record<string, unknown>[];
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();
const cell = (p: Page, id: unknown, column: string) => p.locator(`tr[data-row-id="${id}"] td[data-column-id="${column}"]`);

// The listed payment with the highest serial number: the first row of the page.
function topPayment() {
  return stored().reduce((a, b) => (Number(b.slNo) > Number(a.slNo) ? b : a));
}

describe("the bank payments page", () => {
  it("adds a cheque payment by keyboard alone, padding the cheque and keeping the days", async () => {
    const p = await openPayments();
    const before = stored().length;
    await p.keyboard.press("Slash");
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Search table");
    // Past the page settings button to "Add Record".
    await p.keyboard.press("Tab");
    await p.keyboard.press("Tab");
    await expect.poll(() => p.evaluate(() => document.activeElement?.textContent)).toBe("Add Record");
    await p.keyboard.press("Enter");
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("pvNo");
    await p.keyboard.type("77a01");
    await expect.poll(() => box(p, "pvNo").inputValue()).toBe("7701");
    await p.keyboard.press("Tab"); // payment type, CHEQUE by default
    await p.keyboard.press("Tab");
    await p.keyboard.type(`0103${YY}`); // a whole date moves on by itself
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("chequeNo");
    await p.keyboard.type("12a3");
    await expect.poll(() => box(p, "chequeNo").inputValue()).toBe("123");
    await p.keyboard.press("Tab");
    await expect.poll(() => box(p, "chequeNo").inputValue()).toBe("000123");
    await p.keyboard.type(`0103${YY}`);
    await p.keyboard.type("INV-77");
    await p.keyboard.press("Tab");
    await p.keyboard.type("City Power");
    await p.keyboard.press("Tab");
    await p.keyboard.type("Electricity March");
    await p.keyboard.press("Tab");
    await p.keyboard.type("1,250.5x");
    await expect.poll(() => box(p, "amount").inputValue()).toBe("1250.5");
    await saveShot(p, SHOTS, "payments-add-row.png");
    await p.keyboard.press("Enter");

    await toast(p, "Created").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    expect(stored().length).toBe(before + 1);
    expect(received("create_bank_payment")).toHaveLength(1);
    const request = received("create_bank_payment")[0].params.request as Record<string, unknown>;
    expect(request).toMatchObject({
      pvNo: "7701",
      paymentType: "CHEQUE",
      chequeNo: "000123",
      pvDate: `${YEAR}-03-01T00:00:00.000Z`,
      chequeDate: `${YEAR}-03-01T00:00:00.000Z`,
      ref: "INV-77",
      favoredTo: "City Power",
      description: "Electricity March",
      amount: 1250.5,
      status: "PENDING",
      year: YEAR,
    });
    expect(request.narration).toBe(`CHQ# 000123 DT: 01/03/${YY}; Ref: PJV: 7701 DT: 01/03/${YY} ISSUED TO City Power FOR Electricity March AED 1,250.50`);
    expect(request).not.toHaveProperty("realizedDate");
    const created = stored().find((r) => r.pvNo === "7701")!;
    await expect.poll(() => cell(p, created.id, "pvDate").textContent()).toBe(`01/03/${YY}`);
    expect(await cell(p, created.id, "chequeNo").textContent()).toBe("000123");
    await saveShot(p, SHOTS, "payments-added.png");
  });

  // Leaving the row within the 5 s of DESCRIPTION's delayed save: the leaving saves, and the
  // delayed save is not sent after it.
  it.each([
    {
      way: "another row is clicked",
      leave: async (p: Page, second: string | null) => {
        await cell(p, second, "ref").click();
        await expect.poll(() => inlineRow(p).getAttribute("data-row-id")).toBe(second);
      },
    },
    {
      way: "Enter is pressed",
      leave: async (p: Page) => {
        await p.keyboard.press("Enter");
        await inlineRow(p).waitFor({ state: "detached" });
      },
    },
  ])("sends exactly one update when DESCRIPTION is edited and $way within 5 s", { retry: 0 }, async ({ leave }) => {
    const p = await openPayments({ clock: true });
    const rows = p.locator("tbody tr[data-row-id]");
    const first = await rows.nth(0).getAttribute("data-row-id");
    const second = await rows.nth(1).getAttribute("data-row-id");
    await cell(p, first, "description").click();
    const input = box(p, "description").locator("input");
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Description...");
    await input.fill("Changed in a hurry");
    suite.server.control("clear-received");
    await leave(p, second);
    await expect.poll(() => received("update_bank_payment").length).toBe(1);
    // Past the delayed save of DESCRIPTION on the page's clock: the leaving has taken its place.
    await p.clock.runFor(6_000);
    await receivedSoFar(suite.server);
    const updates = received("update_bank_payment");
    expect(updates).toHaveLength(1);
    expect(updates[0].params).toMatchObject({ id: Number(first), request: { description: "Changed in a hurry" } });
    // The narration comes along only when the row still shows its own generated text.
    expect(Object.keys(updates[0].params.request as object).filter((k) => k !== "narration")).toEqual(["description"]);
  });

  it("creates once when Enter is pressed twice", { retry: 0 }, async () => {
    const p = await openPayments();
    await suite.server.control("delay", { command: "create_bank_payment", ms: 600 });
    await p.getByRole("button", { name: "Add Record" }).click();
    await box(p, "pvNo").fill("8802");
    await box(p, "pvDate").fill(`0504${YY}`);
    await box(p, "chequeNo").fill("4455");
    await box(p, "chequeDate").fill(`0504${YY}`);
    await box(p, "chequeDate").focus();
    await p.keyboard.press("Enter");
    await p.keyboard.press("Enter");
    await toast(p, "Created").waitFor();
    await receivedSoFar(suite.server);
    expect(received("create_bank_payment")).toHaveLength(1);
    expect(stored().filter((r) => r.pvNo === "8802")).toHaveLength(1);
  });

  it("stores a payment once when the answer to its create is lost: the row closes on the stored record", { retry: 0 }, async () => {
    const p = await openPayments({ clock: true, own: true });
    // The server stores the create, then the connection drops before the answer goes out.
    suite.server.script("create_bank_payment", { swallow: true, terminateAfter: true }, { times: 1 });
    await holdReconnect(suite.server);
    await p.getByRole("button", { name: "Add Record" }).click();
    await box(p, "pvNo").fill("8803");
    await box(p, "pvDate").fill(`0604${YY}`);
    await box(p, "chequeNo").fill("4456");
    await box(p, "chequeDate").fill(`0604${YY}`);
    await box(p, "chequeDate").press("Enter");
    await toast(p, "Connection closed").waitFor();
    // Saved again before the page is connected again: it waits for the list rather than
    // creating a second time (which the server would refuse as a taken PV no.).
    // (The row may have closed on the stored record already: the key goes to the page then.)
    await p.keyboard.press("Enter");
    // The list read as soon as the connection is back holds it: nothing waits for the server's own wait.
    await reconnectPage(p, suite.server, { clock: true });
    await toast(p, "It was stored before the connection dropped.").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    const made = stored().filter((r) => r.pvNo === "8803");
    expect(made).toHaveLength(1);
    expect(received("create_bank_payment")).toHaveLength(1);
    await expect.poll(() => cell(p, made[0].id, "pvNo").textContent()).toBe("8803");
    expect(await p.getByText("PV no. already exists").count()).toBe(0);
  });

  it("lets an open status list take the next press outside: the list closes and nothing behind it opens", async () => {
    const p = await openPayments();
    const top = topPayment();
    const status = cell(p, top.id, "status").getByRole("combobox");
    const updates = received("update_bank_payment").length;
    await status.click();
    await p.getByRole("listbox").waitFor();
    // A press where AMOUNT shows (near STATUS, so on screen as the list opens), which would open
    // the row for editing.
    const at = (await cell(p, top.id, "amount").boundingBox())!;
    await p.mouse.click(at.x + at.width / 2, at.y + at.height / 2);
    await p.getByRole("listbox").waitFor({ state: "detached" });
    await receivedSoFar(suite.server);
    expect(await inlineRow(p).count()).toBe(0);
    expect(await status.textContent()).toBe(String(top.status));
    expect(received("update_bank_payment")).toHaveLength(updates);
    // With the list gone the page takes the pointer again.
    await p.mouse.click(at.x + at.width / 2, at.y + at.height / 2);
    await box(p, "amount").waitFor();
  });

  it("puts a refused update back and shows the server's text", async () => {
    const p = await openPayments();
    const top = topPayment();
    await suite.server.control("script", { command: "update_bank_payment", reply: { error: "Payment is locked by the auditor" }, times: 1 });
    const status = cell(p, top.id, "status").getByRole("combobox");
    const old = String(top.status);
    const next = old === "CANCELLED" ? "PENDING" : "CANCELLED";
    await status.click();
    await p.getByRole("option", { name: next }).click();
    await toast(p, "Payment is locked by the auditor").waitFor();
    await expect.poll(() => status.textContent()).toBe(old);
    expect(stored().find((r) => r.id === top.id)!.status).toBe(old);

    // The row: a refused save keeps the user's values and shows the text.
    await suite.server.control("script", { command: "update_bank_payment", reply: { status: "error", error: { code: 500, message: 42 }, delayMs: 1_000 }, times: 1 });
    await cell(p, top.id, "ref").click();
    await box(p, "ref").fill("REF-REFUSED");
    await p.keyboard.press("Enter");
    // While the save runs, the upload button is held, showing the spinner in place of the clip.
    const upload = inlineRow(p).getByRole("button", { name: "Upload attachments (Desktop/Mobile)" });
    await expect.poll(() => upload.isDisabled()).toBe(true);
    expect(await upload.locator(".lucide-loader-circle").isVisible()).toBe(true);
    expect(await upload.locator(".lucide-paperclip").isVisible()).toBe(false);
    // An error without a message still reads as words.
    await toast(p, "Unknown error").waitFor();
    expect(await box(p, "ref").inputValue()).toBe("REF-REFUSED");
    expect(await upload.locator(".lucide-loader-circle").isVisible()).toBe(false);
    expect(await upload.locator(".lucide-paperclip").isVisible()).toBe(true);
    // Focus, let go of while the server worked, is back where the user typed: typing goes on.
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("ref");
    await p.keyboard.type("-2");
    expect(await box(p, "ref").inputValue()).toBe("REF-REFUSED-2");
  });

  // The engine may hand the page keys typed after a press before the press or its click: they
  // land on the page, outside any box. Sent here in one task with the press, as a busy engine does.
  it.each([
    { keys: "before the click", beforePress: [], beforeClick: ["2", "5"], late: ["0", "0", "Enter"] },
    { keys: "all, Enter too, before the press", beforePress: ["2", "5", "0", "0", "Enter"], beforeClick: [], late: [] },
  ])("a click on a listed amount stores what is typed at once, once, with $keys", async ({ beforePress, beforeClick, late }) => {
    const p = await openPayments();
    const top = topPayment();
    const before = received("update_bank_payment").length;
    await cell(p, top.id, "amount").evaluate(
      (td, keys) => {
        const target = td.firstElementChild ?? td;
        const type = (list: string[]) =>
          list.forEach((key) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));
        // The press is stamped first: every key was typed after it.
        const press = new PointerEvent("pointerdown", { bubbles: true, isPrimary: true });
        type(keys.beforePress);
        target.dispatchEvent(press);
        target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
        type(keys.beforeClick);
        target.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, isPrimary: true }));
        target.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
        target.dispatchEvent(new MouseEvent("click", { bubbles: true }));
        type(keys.late);
      },
      { beforePress, beforeClick, late },
    );
    await inlineRow(p).waitFor({ state: "detached" });
    await expect.poll(() => stored().find((r) => r.id === top.id)!.amount).toBe(2500);
    await receivedSoFar(suite.server);
    expect(received("update_bank_payment").length - before).toBe(1);
    await expect.poll(() => cell(p, top.id, "amount").textContent()).toContain("2,500.00");
  });

  it("shows only the new year when the year changes during a slow load", { retry: 0 }, async () => {
    const thisYear = stored();
    // This year's list is answered only once last year's is shown.
    suite.server.script("get_bank_payments", { swallow: true }, { times: 1 });
    const p = await openWindow();
    await signIn(p, suite.site.url, "Admin", "/bank-payments");
    const [slow] = await suite.server.waitForCommand("get_bank_payments");
    await p.getByLabel("Working year").click();
    await p.getByRole("option", { name: String(YEAR - 1) }).click();
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    suite.server.sendRaw(JSON.stringify({ id: slow.id, status: "success", result: thisYear }), { to: slow.conn });
    // A push behind the old answer on the same connection: once it shows, that answer was handled.
    suite.server.push("NOTIFICATION", { title: "Later", body: "Sent after the old list" }, { to: slow.conn });
    await toast(p, "Sent after the old list").waitFor();
    const lastYearIds = new Set((suite.server.recordStore.list("BANK_PAYMENT", YEAR - 1) as Record<string, unknown>[]).map((r) => String(r.id)));
    const shown = await p.locator("tbody tr[data-row-id]").evaluateAll((trs) => trs.map((tr) => (tr as HTMLElement).dataset.rowId));
    expect(shown.length).toBeGreaterThan(0);
    for (const id of shown) expect(lastYearIds.has(String(id))).toBe(true);
  });

  it("draws the table only with the columns the user may see, however late the user's answer comes", { retry: 0 }, async () => {
    const clerk = [...suite.server.users.values()].find((u) => u.name === "Clerk")!;
    const kept = clerk.permissions;
    const columns = ["slNo", "pvNo", "paymentType", "pvDate", "chequeNo", "favoredTo", "description", "status"];
    clerk.permissions = [{ tableId: "bank-payments", allowedColumns: columns, canDelete: false }];
    try {
      const p = await openWindow();
      await signIn(p, suite.site.url, "Clerk", "/dashboard");
      // The user's answer comes well after the year's list and the page's settings.
      await suite.server.control("delay", { command: "get_current_user", ms: 800 });
      await p.evaluate(() => {
        const w = window as unknown as { __hiddenSeen: boolean };
        w.__hiddenSeen = false;
        new MutationObserver(() => {
          if (document.querySelector('thead th[data-column-id="amount"]')) w.__hiddenSeen = true;
        }).observe(document.body, { subtree: true, childList: true });
      });
      await p.locator('a[href="/bank-payments"]').click();
      await p.locator("tbody tr[data-row-id]").first().waitFor();
      expect(await p.evaluate(() => (window as unknown as { __hiddenSeen: boolean }).__hiddenSeen)).toBe(false);
      expect(await p.locator('thead th[data-column-id="favoredTo"]').count()).toBe(1);
    } finally {
      await suite.server.control("delay", { command: "get_current_user" });
      clerk.permissions = kept;
    }
  });

  it("refuses a PV NO that already exists and sends nothing", async () => {
    const p = await openPayments();
    const taken = String(stored().find((r) => r.pvNo)!.pvNo);
    await p.getByRole("button", { name: "Add Record" }).click();
    await box(p, "pvNo").fill(taken);
    await p.keyboard.press("Tab");
    await p.getByTestId("field-error").filter({ hasText: "PV no. already exists" }).waitFor();
    await box(p, "pvDate").focus();
    await p.keyboard.press("Enter");
    await toast(p, "Some fields need attention").waitFor();
    await receivedSoFar(suite.server);
    expect(received("create_bank_payment")).toHaveLength(0);
    await saveShot(p, SHOTS, "payments-duplicate-pv.png");
    // Escape after a change asks before closing.
    await p.keyboard.press("Escape");
    await p.getByRole("dialog", { name: "Unsaved Changes" }).waitFor();
    await p.getByRole("button", { name: "Discard" }).click();
    await inlineRow(p).waitFor({ state: "detached" });
  });

  it("tells a user who is not shown CHEQUE NO. and CHQ DATE that a cheque payment needs them, and sends nothing", async () => {
    // The seeded cashier sees a few payment columns, not the payment type or the cheque's.
    const p = await openWindow();
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#pin").fill("3579");
    await p.getByRole("button", { name: "Sign In" }).click();
    await p.locator('[data-slot="navbar-user"]', { hasText: "Cashier" }).waitFor();
    await p.goto(`${suite.site.url}/bank-payments`);
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    await p.getByRole("button", { name: "Add Record" }).click();
    await box(p, "pvNo").fill("8803");
    await box(p, "pvDate").fill(`0504${YY}`);
    await box(p, "amount").fill("75");
    await box(p, "amount").focus();
    await p.keyboard.press("Enter");
    const told = toast(p, "Some fields need attention");
    await told.waitFor();
    expect(await told.textContent()).toMatch(/is required: its column is not shown to you[\s\S]*is required: its column is not shown to you/);
    await receivedSoFar(suite.server);
    expect(received("create_bank_payment")).toHaveLength(0);
    await p.close();
  });

  it("lets BANK RECO be checked in the row once REALIZED DATE has a day", async () => {
    const p = await openPayments();
    const top = topPayment();
    await suite.server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, realizedDate: null, bankEntry: "", bankReconciled: "", status: "PENDING" }] });
    await p.reload();
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    await cell(p, top.id, "ref").click();
    const reco = box(p, "bankReconciled");
    const faded = async () => ((await reco.getAttribute("class")) ?? "").split(" ").includes("opacity-50");
    await expect.poll(faded).toBe(true);
    await reco.click();
    await toast(p, "Cannot check Bank Reconciled if Realized Date is empty").waitFor();
    expect(await reco.getAttribute("aria-checked")).toBe("false");

    // The other boxes of the row follow what is typed in one of them.
    await box(p, "realizedDate").fill(`0706${YY}`);
    await expect.poll(faded).toBe(false);
    await reco.click();
    await expect.poll(() => reco.getAttribute("aria-checked")).toBe("true");
    await expect.poll(() => box(p, "status").textContent()).toBe("COMPLETED");
    await expect
      .poll(() => stored().find((r) => r.id === top.id))
      .toMatchObject({ bankReconciled: "Yes", status: "COMPLETED", realizedDate: `${YEAR}-06-07T00:00:00.000Z` });
    // The row saves and stays open: the save is still told.
    await expect.poll(() => toast(p, "Saved").count()).toBeGreaterThan(0);
    expect(await inlineRow(p).count()).toBe(1);
  });

  // The row's lists are drawn when reached: a letter on the status box and a press on the payment
  // type's reach them before their lists exist, and neither is lost. Opening a list keeps the row
  // open, though the list is drawn outside it.
  it("changes the row's status by a typed letter and its payment type by pointer", async () => {
    const p = await openPayments();
    const top = topPayment();
    await suite.server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, paymentType: "CHEQUE", status: "PENDING", bankReconciled: "" }] });
    await p.reload();
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    await cell(p, top.id, "ref").click();
    suite.server.control("clear-received");
    await p.keyboard.press("Shift+Tab"); // chequeDate
    await p.keyboard.press("Shift+Tab"); // chequeNo
    await p.keyboard.press("Shift+Tab"); // pvDate
    await p.keyboard.press("Shift+Tab"); // paymentType
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("paymentType");
    await box(p, "status").focus();
    await p.keyboard.press("c");
    await expect.poll(() => box(p, "status").textContent()).toBe("COMPLETED");
    await box(p, "paymentType").click();
    await p.getByRole("option", { name: "TT" }).click();
    await expect.poll(() => box(p, "paymentType").textContent()).toBe("TT");
    // Each choice saved at once, the row still open.
    await expect.poll(() => received("update_bank_payment").map((m) => (m.params.request as { paymentType?: string; status?: string })))
      .toEqual([expect.objectContaining({ status: "COMPLETED" }), expect.objectContaining({ paymentType: "TT" })]);
    expect(await inlineRow(p).count()).toBe(1);
    expect(stored().find((r) => r.id === top.id)).toMatchObject({ status: "COMPLETED", paymentType: "TT" });
  });

  it("opens a record's days as stored and empties REALIZED DATE as null", async () => {
    const p = await openPayments();
    const top = topPayment();
    await suite.server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, pvDate: `${YEAR}-01-01T00:00:00.000Z`, realizedDate: `${YEAR}-01-02T00:00:00.000Z`, bankReconciled: "" }] });
    await p.reload();
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    expect(await cell(p, top.id, "pvDate").textContent()).toBe(`01/01/${YY}`);
    await cell(p, top.id, "realizedDate").click();
    expect(await box(p, "pvDate").inputValue()).toBe(`01/01/${YY}`);
    expect(await box(p, "realizedDate").inputValue()).toBe(`02/01/${YY}`);
    await box(p, "realizedDate").fill("");
    await p.keyboard.press("Enter");
    await toast(p, "Saved").waitFor();
    const updates = received("update_bank_payment");
    expect(updates).toHaveLength(1);
    const { narration: _narration, ...sent } = updates[0].params.request as Record<string, unknown>;
    expect(sent).toEqual({ realizedDate: null });
  });
});
