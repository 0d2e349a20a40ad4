// @vitest-environment node
// The ledger picker and Tally posting in Chromium, mounted with plain props against the test
// server, as the payments and receipts rows will mount them.
import type { Browser, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { launchBrowser, saveShot, shotsDir, startServer, type TestServer } from "../../support/browser";
import { openHarness } from "./harness";

let browser: Browser;
let server: TestServer;
let page: Page;
const shots = shotsDir("velk-tally-shots");
const year = new Date().getFullYear();

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});
beforeEach(async () => {
  server = await startServer({ seed: true });
  page = await openHarness(browser, server);
});
afterEach(async () => {
  await page?.context().close();
  await server?.close();
});

const tally = () => (server as unknown as { tally: { settings: Record<string, unknown>; ledgers: unknown[] } }).tally;
const records = (kind: string) => (server as unknown as { records: Map<string, Map<number, Record<string, unknown>>> }).records.get(kind)!;
const ledgerCalls = (filter: string) => server.received({ command: "list_tally_ledgers" }).filter((r: any) => r.params.filter === filter).length;
// Two requests in turn on the page's connection: the first is answered once the page has handled
// what the server sent before it, the second reaches the server behind what that handling sent.
async function settle() {
  for (let i = 0; i < 2; i++) await page.evaluate(() => (window as any).velk.api.getCurrentUser());
}

function setLedgers(list: [string, string][]) {
  tally().ledgers = list.map(([name, parentGroup], i) => ({ id: 100 + i, name, parentGroup, closingBalance: i % 2 ? null : 1234.5 }));
}

describe("ledger picker", () => {
  beforeEach(() => {
    setLedgers([
      ["Cash", "Indirect Expenses"],
      ["Petty Cash", "Indirect Expenses"],
      ["Cash at Bank", "Indirect Expenses"],
      ["Acme Supplies", "Sundry Creditors"],
      ["Northwind Traders", "Sundry Debtors"],
    ]);
  });

  const box = (id: string) => page.locator(`[data-picker="${id}"] input`);
  const options = () => page.locator('[role="option"] > span:first-child').allTextContents();
  const events = () => page.evaluate(() => (window as any).__events as string[]);

  it("offers names by the typed text, moves with the arrows, chooses with Enter and Tab, and warns on unknown names", async () => {
    await page.evaluate(() => (window as any).velk.mountPickers());
    await box("pay1").click();
    await expect.poll(options).toEqual(["Cash", "Petty Cash", "Cash at Bank", "Acme Supplies"]);
    // Parent group and, when known, the closing balance in the en-AE form.
    expect(await page.getByRole("option").first().textContent()).toBe("CashIndirect Expenses1,234.50");

    await box("pay1").pressSequentially("cash");
    await expect.poll(options).toEqual(["Cash", "Cash at Bank", "Petty Cash"]);
    // Down, down, up, up: the highlight wraps from the first entry to the last.
    for (const key of ["ArrowDown", "ArrowDown", "ArrowUp", "ArrowUp"]) await box("pay1").press(key);
    await expect.poll(() => page.locator('[role="option"][aria-selected="true"]').textContent()).toMatch(/^Petty Cash/);
    await box("pay1").press("ArrowDown");
    await box("pay1").press("Enter");
    expect(await page.locator('[data-value="pay1"]').textContent()).toBe("Cash");
    expect(await page.getByRole("listbox").count()).toBe(0);
    expect((await events()).slice(-2)).toEqual(["pay1:change Cash", "pay1:enter"]);
    expect(await box("pay1").getAttribute("data-unknown-ledger")).toBeNull();

    // Free text stays, with the warning look; Escape closes the list and tells the row.
    await box("pay1").fill("Cash Deposit Co");
    expect(await box("pay1").getAttribute("data-unknown-ledger")).toBe("");
    const look = await box("pay1").evaluate((el) => [getComputedStyle(el).borderTopColor, getComputedStyle(el).color]);
    const idle = await box("pay2").evaluate((el) => [getComputedStyle(el).borderTopColor, getComputedStyle(el).color]);
    expect(look[0]).not.toBe(idle[0]);
    expect(look[1]).not.toBe(idle[1]);
    await saveShot(page, shots, "ledger-picker-unknown.png");
    await box("pay1").press("Escape");
    expect(await page.getByRole("listbox").count()).toBe(0);
    expect((await events()).at(-1)).toBe("pay1:escape");

    // Arrow up opens the list on the last entry; Tab chooses it and focus moves on.
    await box("pay2").click();
    await box("pay2").pressSequentially("acme");
    await box("pay2").press("ArrowUp");
    await box("pay2").press("Tab");
    expect(await page.locator('[data-value="pay2"]').textContent()).toBe("Acme Supplies");
    expect(await box("pay2").evaluate((el) => el === document.activeElement)).toBe(false);

    // The receipts filter has its own list.
    await box("rec").click();
    await expect.poll(options).toEqual(["Northwind Traders"]);
    await box("rec").pressSequentially("zz");
    await page.getByText("No matching ledger").waitFor();
  });

  // Enter after typing: a name typed whole is kept over a longer one listed first, and an entry
  // highlighted before the ledgers were read again stays the one chosen.
  it.each([
    {
      case: "a name typed whole after a longer name",
      ledgers: [["Emirates Steel Industries LLC", "Sundry Creditors"], ["Emirates Steel", "Sundry Creditors"]] as [string, string][],
      typed: "emirates steel",
      arrows: 0,
      reload: null,
      chosen: "Emirates Steel",
    },
    {
      case: "a highlighted entry when the ledgers are read again",
      ledgers: null,
      typed: "cash",
      arrows: 2,
      reload: [["Cash", "Indirect Expenses"], ["Cash Float", "Indirect Expenses"], ["Cash at Bank", "Indirect Expenses"]] as [string, string][],
      chosen: "Cash at Bank",
    },
  ])("Enter keeps $case", async ({ ledgers, typed, arrows, reload, chosen }) => {
    if (ledgers) setLedgers(ledgers);
    await page.evaluate(() => (window as any).velk.mountPickers());
    await box("pay1").click();
    await box("pay1").pressSequentially(typed);
    for (let i = 0; i < arrows; i++) await box("pay1").press("ArrowDown");
    if (reload) {
      await expect.poll(() => page.locator('[role="option"][aria-selected="true"]').textContent()).toMatch(new RegExp(`^${chosen}`));
      setLedgers(reload);
      server.push("DATA_CHANGED", { type: "TallyLedger", action: "update", client_id: "other" });
      await expect.poll(options).toEqual(["Cash", "Cash Float", "Cash at Bank"]);
    }
    await box("pay1").press("Enter");
    expect(await page.locator('[data-value="pay1"]').textContent()).toBe(chosen);
    expect(await box("pay1").getAttribute("data-unknown-ledger")).toBeNull();
  });

  it("loads each filter once for all pickers, and once more per filter on each change of the ledgers", { retry: 0 }, async () => {
    await page.evaluate(() => (window as any).velk.mountPickers());
    await expect.poll(() => [ledgerCalls("payment"), ledgerCalls("receipt")]).toEqual([1, 1]);
    await settle();
    expect([ledgerCalls("payment"), ledgerCalls("receipt")]).toEqual([1, 1]);

    setLedgers([["Zenith Parts", "Sundry Creditors"]]);
    server.push("DATA_CHANGED", { type: "TallyLedger", action: "update", client_id: "other" });
    await expect.poll(() => [ledgerCalls("payment"), ledgerCalls("receipt")]).toEqual([2, 2]);
    await settle();
    expect([ledgerCalls("payment"), ledgerCalls("receipt")]).toEqual([2, 2]);
    await page.locator('[data-picker="pay2"] input').click();
    await expect.poll(options).toEqual(["Zenith Parts"]);

    // The window event itself, pushed by the server, empties the cache too.
    server.push("TALLY_LEDGERS_CHANGED", { ledgerCount: 1 });
    await expect.poll(() => [ledgerCalls("payment"), ledgerCalls("receipt")]).toEqual([3, 3]);
    await settle();
    expect([ledgerCalls("payment"), ledgerCalls("receipt")]).toEqual([3, 3]);
  });

  it("with no ledgers says so and still takes free text", async () => {
    tally().ledgers = [];
    await page.evaluate(() => (window as any).velk.mountPickers());
    await box("pay1").click();
    await expect.poll(options).toEqual([]);
    await page.getByText("No ledgers synced yet — run Sync ledgers in settings").waitFor();
    await box("pay1").pressSequentially("Somebody");
    expect(await page.locator('[data-value="pay1"]').textContent()).toBe("Somebody");
    expect(await box("pay1").getAttribute("data-unknown-ledger")).toBe("");
  });

  // A stored payee that names no ledger, with the list failing, empty, or holding other names.
  it.each([
    { name: "a list that fails to load", ledgers: "fails" },
    { name: "no ledgers", ledgers: "none" },
    { name: "ledgers that do not name it", ledgers: "others" },
  ] as const)("keeps the stored value on Enter with nothing chosen, with $name", async ({ ledgers }) => {
    if (ledgers === "fails") server.script("list_tally_ledgers", { error: "Tally is not reachable" });
    if (ledgers === "none") tally().ledgers = [];
    await page.evaluate(() => (window as any).velk.mountPickers({ pay1: "Old Payee Ltd" }));
    await box("pay1").click();
    if (ledgers === "others") await expect.poll(options).toEqual(["Cash", "Petty Cash", "Cash at Bank", "Acme Supplies"]);
    else await page.getByText("No ledgers synced yet — run Sync ledgers in settings").waitFor();
    await box("pay1").press("Enter");
    expect(await events()).toEqual(["pay1:enter"]);
    expect(await page.locator('[data-value="pay1"]').textContent()).toBe("Old Payee Ltd");
    expect(await page.getByRole("listbox").count()).toBe(0);
    // An entry highlighted with the arrows, or typed text, still chooses.
    await box("pay1").press("ArrowDown");
    await box("pay1").press("Enter");
    if (ledgers === "others") {
      expect(await page.locator('[data-value="pay1"]').textContent()).toBe("Cash");
      await box("pay1").fill("acme");
      await box("pay1").press("Enter");
      expect(await page.locator('[data-value="pay1"]').textContent()).toBe("Acme Supplies");
    } else {
      expect(await events()).toEqual(["pay1:enter", "pay1:enter"]);
      expect(await page.locator('[data-value="pay1"]').textContent()).toBe("Old Payee Ltd");
    }
  });
});

// A few records of the year, with no flag set and no earlier post; the harness shows only them.
function pick(kind: "BANK_PAYMENT" | "BANK_RECEIPT", n: number): number[] {
  const all = [...records(kind).values()];
  const ofYear = all.filter((r) => r.year === year);
  const chosen = (ofYear.length >= n ? ofYear : all).slice(0, n);
  for (const r of chosen) Object.assign(r, { pdcEntry: "", bankEntry: "", bankReconciled: "" });
  (server as unknown as { tally: { posts: Map<string, unknown> } }).tally.posts.clear();
  return chosen.map((r) => r.id as number);
}

async function mountRows(kind: "BANK_PAYMENT" | "BANK_RECEIPT", ids: number[]) {
  const rowYear = records(kind).get(ids[0])!.year as number;
  await page.evaluate(
    async ([k, y, wanted]) => {
      const velk = (window as any).velk;
      const rows = k === "BANK_PAYMENT" ? await velk.api.getBankPayments(y) : await velk.api.getBankReceipts(y);
      velk.mountPosting(
        k,
        rows.filter((r: { id: number }) => wanted.includes(r.id)),
      );
    },
    [kind, rowYear, ids] as const,
  );
  await page.locator("[data-row]").first().waitFor();
}

const cell = (id: number, flag: string) => page.locator(`[data-row="${id}"] [data-flag-cell="${flag}"]`);
const box = (id: number, flag: string) => cell(id, flag).locator('[role="checkbox"]');
const dialog = () => page.getByRole("dialog");

describe("Tally posting", () => {
  it("previews, refuses a bad date, shows a refused post in the dialog and on the cell, then posts", async () => {
    const [id] = pick("BANK_RECEIPT", 1);
    Object.assign(records("BANK_RECEIPT").get(id)!, {
      paymentType: "CHEQUE",
      chequeNo: "4411",
      favouredTo: "Northwind Traders",
      amount: 9800,
      realizationDate: `${year}-01-05`,
      realizedDate: null,
    });
    server.control("tally-post", {
      entityType: "BANK_RECEIPT",
      entityId: id,
      flagKind: "BANK_ENTRY",
      post: { status: "FAILED", error: "Ledger missing", responseXml: '<ENVELOPE><b>bold</b><img src="x" onerror="window.__xss=1"></ENVELOPE>', requestXml: "<ENVELOPE/>" },
    });
    await mountRows("BANK_RECEIPT", [id]);
    expect(await box(id, "BANK_RECO").getAttribute("aria-label")).toBe("Post the bank entry first");
    await expect.poll(() => box(id, "BANK_RECO").isDisabled()).toBe(true);

    await box(id, "BANK_ENTRY").click();
    await expect.poll(() => dialog().getByRole("heading").textContent()).toBe("Post bank entry to Tally");
    await dialog().getByTestId("tally-post-history").waitFor();
    // Tally's reply is text: its markup is shown, never run.
    await dialog().getByText("What Tally said · last attempt per flag").click();
    await expect.poll(() => dialog().locator("pre").first().textContent()).toBe('<ENVELOPE><b>bold</b><img src="x" onerror="window.__xss=1"></ENVELOPE>');
    expect(await dialog().locator("pre b, pre img").count()).toBe(0);
    expect(await page.evaluate(() => (window as any).__xss)).toBeUndefined();

    // The party line is the second of the voucher's lines; its override names that position.
    await dialog().getByRole("button", { name: "Edit line 2" }).click();
    await dialog().getByLabel("Ledger for line 2").fill("Sharma Enterprises");
    await dialog().getByLabel("Ledger for line 2").press("Enter");
    await dialog().getByRole("button", { name: "Edit Date (YYYYMMDD)" }).click();
    await dialog().getByLabel("Date (YYYYMMDD)").fill(`${year}-02-30`);
    await dialog().getByLabel("Date (YYYYMMDD)").press("Enter");
    await dialog().getByRole("button", { name: "Confirm & post" }).click();
    await expect.poll(() => dialog().getByRole("alert").textContent()).toBe("Enter the voucher date as a valid date in YYYYMMDD format");
    await settle();
    expect(server.received({ command: "tally_post" })).toHaveLength(0);

    await dialog().getByRole("button", { name: "Edit Date (YYYYMMDD)" }).click();
    await dialog().getByLabel("Date (YYYYMMDD)").fill(`${year}0106`);
    await dialog().getByLabel("Date (YYYYMMDD)").press("Enter");
    server.script("tally_post", { result: { status: "QUEUED", voucherNumber: null, warnings: [] } }, { times: 1 });
    await dialog().getByRole("button", { name: "Confirm & post" }).click();
    await expect.poll(() => dialog().getByRole("alert").textContent()).toBe("Tally returned QUEUED with no reason");
    expect((server.received({ command: "tally_post" })[0] as any).params.request).toEqual({
      entityType: "BANK_RECEIPT",
      entityId: id,
      flagKind: "BANK_ENTRY",
      overrides: { date: `${year}0106`, lines: [{ index: 1, ledger: "Sharma Enterprises", amount: 9800 }] },
    });
    await expect.poll(() => box(id, "BANK_ENTRY").getAttribute("data-error")).toBe("");
    await expect.poll(() => box(id, "BANK_ENTRY").getAttribute("aria-label")).toBe("Tally returned QUEUED with no reason");
    await saveShot(page, shots, "voucher-preview-refused.png");

    await dialog().getByRole("button", { name: "Confirm & post" }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    const posted = (server as unknown as { tally: { posts: Map<string, { voucherNumber: string }> } }).tally.posts.get(`BANK_RECEIPT|${id}|BANK_ENTRY`)!;
    expect(posted.voucherNumber).toMatch(/^RCT\//);
    await page.getByText(`Posted to Tally as voucher ${posted.voucherNumber}`).waitFor();
    await expect.poll(() => box(id, "BANK_ENTRY").getAttribute("data-state")).toBe("checked");
    await expect.poll(() => box(id, "BANK_ENTRY").getAttribute("data-error")).toBeNull();
    expect(records("BANK_RECEIPT").get(id)!.favouredTo).toBe("Northwind Traders");
  });

  it("a preview the server would refuse opens nothing and says why", async () => {
    const [id] = pick("BANK_PAYMENT", 1);
    Object.assign(records("BANK_PAYMENT").get(id)!, { paymentType: "TT", pvDate: `${year}-01-10`, favoredTo: "", partyName: "" });
    await mountRows("BANK_PAYMENT", [id]);
    expect(await box(id, "PDC_ENTRY").getAttribute("aria-label")).toBe("Only a cheque payment dated before its cheque date needs a PDC entry");
    await box(id, "BANK_ENTRY").click();
    await page.getByText("Add the party ledger first").waitFor();
    expect(await dialog().count()).toBe(0);
  });

  it("an answer without the updated record still sets the flag, so the next press reverts; the revert dialog follows the last post", { retry: 0 }, async () => {
    const [first, second] = pick("BANK_PAYMENT", 2);
    Object.assign(records("BANK_PAYMENT").get(first)!, { paymentType: "TT", pvDate: `${year}-01-10`, favoredTo: "Acme Supplies" });
    Object.assign(records("BANK_PAYMENT").get(second)!, { paymentType: "TT", pvDate: `${year}-01-11`, favoredTo: "City Power", bankEntry: "Yes" });
    server.control("tally-post", { entityType: "BANK_PAYMENT", entityId: second, flagKind: "BANK_ENTRY", post: { status: "MATCHED", voucherNumber: "PMT/0042", voucherDate: "20240105" } });
    await mountRows("BANK_PAYMENT", [first, second]);

    // The record changes while Tally answers; the answer sets the flag on the record as it is now.
    const listed = (id: number) => page.evaluate((id) => (window as any).__rows.find((r: { id: number }) => r.id === id), id);
    // Tally answers only once the test has changed the record.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    server.script("tally_post", { fn: async () => (await held, { status: "SUCCESS", voucherNumber: "PMT/0099", warnings: [] }) }, { times: 1 });
    await box(first, "BANK_ENTRY").click();
    await dialog().getByRole("button", { name: "Confirm & post" }).click();
    await expect.poll(() => server.received({ command: "tally_post" }).length).toBe(1);
    await page.evaluate((id) => (window as any).velk.changeRow(id, { description: "Changed meanwhile" }), first);
    await expect.poll(async () => (await listed(first)).description).toBe("Changed meanwhile");
    release();
    await expect.poll(() => dialog().count()).toBe(0);
    await expect.poll(() => box(first, "BANK_ENTRY").getAttribute("data-state")).toBe("checked");
    expect(await listed(first)).toMatchObject({ description: "Changed meanwhile", bankEntry: "Yes" });
    await box(first, "BANK_ENTRY").click();
    await expect.poll(() => dialog().getByRole("heading").textContent()).toBe("Delete the bank entry from Tally?");
    expect(server.received({ command: "tally_preview_post" })).toHaveLength(1);
    await saveShot(page, shots, "revert-delete.png");
    await dialog().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    // A revert answered without the record clears the flag to the empty text.
    server.script("tally_revert_reconciliation", { result: { status: "REVERTED", voucherNumber: "PMT/0099", warnings: [] } }, { times: 1 });
    await box(first, "BANK_ENTRY").click();
    await dialog().getByRole("button", { name: "Delete from Tally" }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    await expect.poll(() => box(first, "BANK_ENTRY").getAttribute("data-state")).toBe("unchecked");
    expect(await listed(first)).toMatchObject({ description: "Changed meanwhile", bankEntry: "" });

    // A voucher Tally already had is only cleared in VELK, in the normal style.
    await box(second, "BANK_ENTRY").click();
    await expect.poll(() => dialog().getByRole("heading").textContent()).toBe("Clear bank entry in VELK?");
    await dialog().getByText("Voucher PMT/0042 20240105 · bank entry").waitFor();
    await saveShot(page, shots, "revert-matched.png");
    await dialog().getByRole("button", { name: "Clear in VELK" }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    await page.getByText("VELK flag cleared; voucher stays in Tally").waitFor();
    await expect.poll(() => box(second, "BANK_ENTRY").getAttribute("data-state")).toBe("unchecked");
    expect((server.received({ command: "tally_revert_reconciliation" })[1] as any).params.request).toEqual({
      entityType: "BANK_PAYMENT",
      entityId: second,
      flagKind: "BANK_ENTRY",
      confirm: true,
    });
  });

  it("with posting disabled the flags are the table's plain checkboxes", async () => {
    tally().settings.enabled = false;
    await mountRows("BANK_PAYMENT", pick("BANK_PAYMENT", 3));
    await expect.poll(() => page.locator("[data-fallback]").count()).toBe(9);
    expect(await page.locator("[data-flag-cell]").count()).toBe(0);
  });
});

describe("narration copy button", () => {
  it("puts the narration, untrimmed, on the clipboard, and is disabled for blanks", async () => {
    const narration = "TT Issued to ACME TRADING for RENT AED 1,234.50 ";
    await page.evaluate((text) => (window as any).velk.mountCopy(text), narration);
    const button = page.getByRole("button", { name: "Copy narration" });
    await button.click();
    await page.getByText("Copied to clipboard").waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(narration);
    await page.locator("[data-copied]").waitFor();

    await page.evaluate(() => (window as any).velk.mountCopy("   "));
    const blank = page.getByRole("button", { name: "No narration to copy" });
    expect(await blank.isDisabled()).toBe(true);
  });

  it("in a list cell: one monospace line cut with an ellipsis, the copy button showing on hover", async () => {
    const narration = "CHQ# 000123 DT: 15/03/25; Ref: PJV: 77 DT: 01/03/25 ISSUED TO CITY POWER FOR ELECTRICITY MARCH AED 1,250.50";
    // The app's layout names its monospace font in this variable; the bare page does not.
    await page.evaluate(() => document.body.style.setProperty("--font-geist-mono", "monospace"));
    await page.evaluate((text) => (window as any).velk.mountNarration(text), narration);
    const line = page.locator('[data-slot="narration-cell"] > span').first();
    expect(await line.getAttribute("title")).toBe(narration);
    const look = await line.evaluate((el) => {
      const s = getComputedStyle(el);
      return { font: s.fontFamily, overflow: s.textOverflow, wrap: s.whiteSpace, cut: el.scrollWidth > el.clientWidth };
    });
    expect(look).toMatchObject({ overflow: "ellipsis", wrap: "nowrap", cut: true });
    expect(look.font).toBe("monospace");
    const button = page.getByRole("button", { name: "Copy narration" });
    const opacity = () => button.evaluate((el) => getComputedStyle(el).opacity);
    await page.mouse.move(900, 700);
    await expect.poll(opacity).toBe("0");
    await page.locator('[data-slot="narration-cell"]').hover();
    await expect.poll(opacity).toBe("1");
    await saveShot(page, shots, "narration-cell.png");
    await button.click();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(narration);
  });
});
