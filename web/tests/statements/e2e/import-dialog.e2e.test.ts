// The import dialog on the reconciliation page in Chromium, against the test server: a picked
// workbook parsed in the worker, the duplicate check, the import, drops, and files that are
// not statements.
import { randomBytes } from "node:crypto";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { saveShot, shotsDir } from "../../support/browser";
import { sharedPages } from "../../support/shared-page";
import { openWindow, signIn, toast } from "../../nav/e2e/session";
import { csvFile, generatedLines, htmlPage, sampleStatement, statementFile, toBytes, HEADER, PREAMBLE, SAMPLE_LINES } from "../fixtures.mjs";

// The rows import lines of 2025, each into a year that holds none yet.
const rows = sharedPages({ reset: (server) => server.control("forget-statement-year", { year: 2025 }) });
const suite = rows.suite;

// Drops the test sends as the native side would, and the files read_file_bytes answers.
const DROP_DOUBLE = `(() => {
  const handlers = new Map();
  const base = window.__VELK__;
  window.__velkReads = [];
  window.__VELK__ = {
    invoke(cmd, args) {
      if (cmd !== "read_file_bytes") return base.invoke(cmd, args);
      window.__velkReads.push(args.path);
      return window.__velkTestFile(args.path).then((a) =>
        a.error ? Promise.reject(a.error) : Uint8Array.from(atob(a.b64), (c) => c.charCodeAt(0)).buffer);
    },
    listen(name, handler) {
      if (!handlers.has(name)) handlers.set(name, new Set());
      handlers.get(name).add(handler);
      return Promise.resolve(() => handlers.get(name).delete(handler));
    },
  };
  window.__velkEmit = (event, payload) => (handlers.get(event) ?? []).forEach((h) => h({ event, payload }));
})();`;

// A file is its bytes, a read error, or bytes answered only once `until` settles.
type Files = Record<string, Uint8Array | { error: string } | { bytes: Uint8Array; until: Promise<void> }>;

// The files the running row's page reads.
let rowFiles: Files = {};

async function newImportPage(who: "Admin" | "Clerk"): Promise<Page> {
  const p = await openWindow(suite);
  await p.context().exposeBinding("__velkTestFile", async (_s, path: string) => {
    const f = rowFiles[path];
    if (!f) return { error: `Failed to read file '${path}': No such file or directory (os error 2)` };
    if ("until" in f) await f.until;
    const bytes = f instanceof Uint8Array ? f : "bytes" in f ? f.bytes : null;
    return bytes ? { b64: Buffer.from(bytes).toString("base64") } : f;
  });
  await p.context().addInitScript(DROP_DOUBLE);
  await signIn(p, suite.site.url, who, "/bank-reconciliation");
  await p.getByRole("heading", { name: "Bank Reconciliation" }).waitFor();
  return p;
}

// The administrator's rows share one page; a clerk's row, and one that changes the page's own
// code, open a page of their own.
async function openPage(files: Files = {}, who: "Admin" | "Clerk" = "Admin", { own = who !== "Admin" } = {}): Promise<Page> {
  rowFiles = files;
  if (own) return newImportPage(who);
  const forget = (p: Page) => p.evaluate(() => void ((window as any).__velkReads = []));
  return rows.page("admin", "/bank-reconciliation", () => newImportPage("Admin"), forget);
}

const dialog = (p: Page) => p.getByTestId("statement-import-dialog");
const pick = (p: Page, name: string, bytes: Uint8Array) =>
  p.getByTestId("statement-file-input").setInputFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
const drop = (p: Page, paths: string[]) =>
  p.evaluate((paths) => (window as any).__velkEmit("velk://drag-drop", { paths, position: { x: 10, y: 10 } }), paths);
const importButton = (p: Page) => dialog(p).getByRole("button", { name: /^Import/ });
const lineCount = (year: number) => suite.server.statements.linesOf(year).length;
// The preview's list of the file's sections, each as it reads.
const sectionList = (p: Page) => dialog(p).getByTestId("statement-section").allTextContents();
// The preview's rows: whether each is marked as breaking the balance, and its description (a
// row of figures, its text).
const previewRows = (p: Page) =>
  dialog(p)
    .locator("tbody tr")
    .evaluateAll((trs) => trs.map((tr) => [tr.hasAttribute("data-balance-break"), tr.querySelector("td:nth-child(3)")?.textContent ?? tr.textContent]));

describe("statement import dialog", () => {
  it("previews a picked workbook, imports the new lines, then finds them all held", async () => {
    const p = await openPage();
    await p.getByRole("button", { name: "Import statement" }).click();
    await dialog(p).getByText("Drag & drop your statement here").waitFor();
    await expect.poll(() => importButton(p).isDisabled()).toBe(true);

    await pick(p, "jan.xlsx", sampleStatement("xlsx"));
    await dialog(p).getByText("4 statement lines found in jan.xlsx").waitFor();
    await dialog(p).getByText("Period 01/01/25 → 31/01/25 · Account 1012345678901").waitFor();
    await dialog(p).getByText("4 new", { exact: true }).waitFor();
    await dialog(p).getByText("0 duplicates", { exact: true }).waitFor();
    expect(await importButton(p).textContent()).toBe("Import 4 lines");
    const cells = await dialog(p).locator("tbody tr").first().locator("td").allTextContents();
    expect(cells).toEqual(["01/01/25", "Debit", "CHQ PAID ACME SUPPLIES", "1250.5", "", "new"]);

    await importButton(p).click();
    await toast(p, "Imported 4 new lines").waitFor();
    await dialog(p).waitFor({ state: "detached" });
    expect(lineCount(2025)).toBe(4);
    const stored = suite.server.statements.imports;
    const last = [...stored.values()].at(-1)!;
    expect([last.sourceFile, last.accountNumber, last.periodFrom, last.rowCount]).toEqual(["jan.xlsx", "1012345678901", "2025-01-01T00:00:00.000Z", 4]);
    expect(suite.server.files.get(last.storedFile)?.data.length).toBe(sampleStatement("xlsx").length);

    // The same lines again, now from the old binary format: all held.
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, "jan.xls", sampleStatement("biff8"));
    await dialog(p).getByText("4 duplicates", { exact: true }).waitFor();
    await dialog(p).getByText("Nothing in this view.").waitFor();
    await dialog(p).getByRole("tab", { name: "Skipped (4)" }).click();
    expect(await dialog(p).locator("tbody tr td:last-child").allTextContents()).toEqual(Array(4).fill("duplicate"));
    await dialog(p).getByRole("tab", { name: "All (4)" }).click();
    expect(await dialog(p).locator("tbody tr").count()).toBe(4);
    await importButton(p).click();
    await toast(p, "Imported 0 new lines, skipped 4 duplicates").waitFor();
    expect(lineCount(2025)).toBe(4);
  });

  // About 12 MB go out and 8 MB come back: beside the other suites that takes minutes, not seconds.
  it("checks and imports a statement of 20,000 lines without the page writing the large request itself", async () => {
    const p = await openPage({}, "Admin", { own: true });
    // The longest JSON text the page's own thread writes (workers have their own JSON).
    await p.evaluate(() => {
      const w = window as any;
      const original = JSON.stringify;
      w.__longestJson = 0;
      JSON.stringify = function (this: unknown, ...args: Parameters<typeof JSON.stringify>) {
        const text = original.apply(this, args);
        if (typeof text === "string") w.__longestJson = Math.max(w.__longestJson, text.length);
        return text;
      } as typeof JSON.stringify;
    });
    const bytes = toBytes([...PREAMBLE, HEADER, ...generatedLines(20_000)]);
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, "year.xlsx", bytes);
    await dialog(p).getByText("20000 new", { exact: true }).waitFor({ timeout: 60_000 });
    // Every line carries the balance of the one before: nothing is marked.
    expect(await dialog(p).getByTestId("statement-balance-breaks").count()).toBe(0);
    // Every line is listed; only the rows in view are drawn.
    const list = dialog(p).getByTestId("statement-preview-lines");
    expect(await list.locator("tbody tr").count()).toBeLessThan(100);
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await list.getByText("LINE 19999 RECEIPT FROM PARTY 280", { exact: true }).waitFor();
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await list.getByText(/^LINE 100\d\d /).first().waitFor();
    await importButton(p).click();
    // A failure ends the wait with its own text.
    const outcome = toast(p, "Imported 20000 new lines").or(p.locator("[data-sonner-toast][data-type=error]"));
    await outcome.first().waitFor({ timeout: 150_000 });
    expect(await outcome.first().textContent()).toContain("Imported 20000 new lines");
    expect(lineCount(2025)).toBe(20_000);
    const last = [...suite.server.statements.imports.values()].at(-1)!;
    expect(Buffer.compare(suite.server.files.get(last.storedFile)!.data, Buffer.from(bytes))).toBe(0);
    expect(await p.evaluate(() => (window as any).__longestJson)).toBeLessThan(256 * 1024);
  }, 300_000);

  it("takes the first of several dropped files and keeps the preview when a PDF is dropped", async () => {
    const p = await openPage({ "/home/u/Downloads/jan.xls": sampleStatement("biff8"), "/home/u/feb.xlsx": sampleStatement("xlsx") });
    await p.getByRole("button", { name: "Import statement" }).click();
    await drop(p, ["/home/u/Downloads/jan.xls", "/home/u/feb.xlsx"]);
    await dialog(p).getByText("4 statement lines found in jan.xls").waitFor();
    await dialog(p).getByText("4 new", { exact: true }).waitFor();
    expect(await p.evaluate(() => (window as any).__velkReads)).toEqual(["/home/u/Downloads/jan.xls"]);

    await drop(p, ["C:\\scans\\x.pdf"]);
    await toast(p, "Unsupported file: x.pdf (expected .xlsx or .xls)").waitFor();
    await dialog(p).getByText("4 statement lines found in jan.xls").waitFor();
    expect(await importButton(p).textContent()).toBe("Import 4 lines");

    await pick(p, "x.pdf", new Uint8Array([37, 80, 68, 70]));
    await dialog(p).getByText("Unsupported file: x.pdf (expected .xlsx or .xls)").waitFor();
  });

  it("names the dropped file while it is read", async () => {
    let release!: () => void;
    const until = new Promise<void>((r) => (release = r));
    const p = await openPage({ "/home/u/Downloads/march.xls": { bytes: sampleStatement("biff8"), until } });
    await p.getByRole("button", { name: "Import statement" }).click();
    await drop(p, ["/home/u/Downloads/march.xls"]);
    await dialog(p).getByText("Reading march.xls…").waitFor();
    release();
    await dialog(p).getByText("4 statement lines found in march.xls").waitFor();
  });

  it("lists the rows it will not import and the lines outside the period before the import", async () => {
    // A bank's CSV export under a workbook's name: day-first dates, a month-first one, a row
    // without a description, and two lines of February in a January statement.
    const rows = [
      ...PREAMBLE,
      HEADER,
      ["05/01/2025", "05/01/2025", "DR", "RENT JANUARY", "", "1,500.00", "", "", ""],
      ["13/01/2025", "13/01/2025", "CR", "TRANSFER FROM NORTHWIND", "", "", "AED 9,800.00", "", ""],
      ["01/13/2025", "01/13/2025", "DR", "MONTH FIRST", "", "20.00", "", "", ""],
      ["20/01/2025", "20/01/2025", "DR", "", "", "35.00", "", "", ""],
      ["01/02/2025", "01/02/2025", "DR", "FEBRUARY FEE", "", "(12.50)", "", "", ""],
      ["03/02/2025", "03/02/2025", "CR", "FEBRUARY REFUND", "", "", "12.50", "", ""],
    ];
    const p = await openPage();
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, "bank-export.xlsx", csvFile(rows));
    await dialog(p).getByText("4 statement lines found in bank-export.xlsx").waitFor();
    await dialog(p).getByText("4 new", { exact: true }).waitFor();
    const skipped = dialog(p).getByTestId("statement-skipped-rows");
    expect(await skipped.locator("p").textContent()).toBe("2 rows of the sheet are not imported:");
    expect(await skipped.locator("li").allTextContents()).toEqual(['Row 8: the date "01/13/2025" cannot be read', "Row 9: no description"]);
    const outside = dialog(p).getByTestId("statement-outside-period");
    expect(await outside.locator("p").textContent()).toBe("2 lines are dated outside the period 01/01/25 → 31/01/25:");
    expect(await outside.locator("li").allTextContents()).toEqual(["01/02/25 · FEBRUARY FEE", "03/02/25 · FEBRUARY REFUND"]);
    await dialog(p).getByRole("tab", { name: "All (4)" }).click();
    const cells = await dialog(p).locator("tbody tr").evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent)));
    expect(cells).toEqual([
      ["05/01/25", "Debit", "RENT JANUARY", "1500", "", "new"],
      ["13/01/25", "Credit", "TRANSFER FROM NORTHWIND", "", "9800", "new"],
      ["01/02/25", "Debit", "FEBRUARY FEE", "12.5", "", "newoutside period"],
      ["03/02/25", "Credit", "FEBRUARY REFUND", "", "12.5", "newoutside period"],
    ]);
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), "import-skipped-and-outside.png");
  });

  it("shows with a refusal the rows it could not import, and names a table it left out", async () => {
    const p = await openPage();
    await p.getByRole("button", { name: "Import statement" }).click();
    // Every row skipped: the refusal comes with each row and its reason.
    const head = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
    const pre = [["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Jan-2025"]];
    const none = csvFile([...pre, head, ["01/13/2025", "01/13/2025", "US DATE", "45.00", "", "9,955.00"], ["06/01/2025", "06/01/2025", "REVERSAL", "", "(5,000.00)", "4,955.00"]]);
    await pick(p, "none.xlsx", none);
    await dialog(p).getByTestId("statement-import-error").getByText("No statement rows found in the file").waitFor();
    const skipped = dialog(p).getByTestId("statement-skipped-rows");
    expect(await skipped.locator("li").allTextContents()).toEqual(['Row 4: the date "01/13/2025" cannot be read', 'Row 5: the credit "(5,000.00)" is negative']);
    expect(await importButton(p).isDisabled()).toBe(true);

    // A page whose pending transactions follow the posted lines under their own heading.
    const posted = [["05/01/2025", "05/01/2025", "RENT", "2,000.00", "", "8,000.00"]];
    const pending = [head, ["07/01/2025", "07/01/2025", "CARD HOLD - ACME", "250.00", "", ""]];
    await pick(p, "page.xls", htmlPage([{ rows: [...pre, head, ...posted] }, { heading: "Pending transactions (not yet posted)", rows: pending }]));
    await dialog(p).getByText("1 statement lines found in page.xls").waitFor();
    expect(await sectionList(p)).toEqual([
      "Untitled section · 1 row, 1 line · taken in",
      "Pending transactions (not yet posted) · 1 row, 1 line · left out (is titled as items not yet posted)",
    ]);
    expect(await dialog(p).getByTestId("statement-skipped-rows").count()).toBe(0);
    expect(await dialog(p).getByTestId("statement-import-error").count()).toBe(0);
  });

  it("imports the posted lines of a page whose pending table comes first, and refuses a page with two accounts' lines", async () => {
    const head = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
    const pre = [["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Jan-2025"]];
    const hold = ["07/01/2025", "07/01/2025", "CARD HOLD - ACME", "250.00", "", ""];
    const posted = [
      ["05/01/2025", "05/01/2025", "RENT", "2,000.00", "", "8,000.00"],
      ["06/01/2025", "06/01/2025", "SALARY", "", "3,000.00", "11,000.00"],
    ];
    const p = await openPage();
    await p.getByRole("button", { name: "Import statement" }).click();
    const twoAccounts = htmlPage([
      { heading: "Account Number : 1012345678901 (AED)", rows: [pre[1], head, ...posted] },
      { heading: "Account Number : 2098765432101 (USD)", rows: [head, ["06/01/2025", "06/01/2025", "INCOMING WIRE", "", "1,200.00", "3,200.00"]] },
    ]);
    await pick(p, "two-accounts.xls", twoAccounts);
    await dialog(p)
      .getByTestId("statement-import-error")
      .getByText("The file holds the lines of 2 accounts (1012345678901, 2098765432101): export one account's statement at a time")
      .waitFor();
    expect(await importButton(p).isDisabled()).toBe(true);
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), "import-two-accounts-refused.png");

    const before = suite.server.statements.linesOf(2025).length;
    await pick(p, "pending-first.xls", htmlPage([{ rows: pre }, { heading: "Pending transactions", rows: [head, hold] }, { heading: "Posted transactions", rows: [head, ...posted] }]));
    await dialog(p).getByText("2 statement lines found in pending-first.xls").waitFor();
    expect(await sectionList(p)).toEqual([
      "Pending transactions · 1 row, 1 line · left out (is titled as items not yet posted)",
      "Posted transactions · 2 rows, 2 lines · taken in",
    ]);
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), "import-pending-left-out.png");
    await importButton(p).filter({ hasText: "Import 2 lines" }).click();
    await toast(p, "Imported 2 new lines").waitFor();
    expect(suite.server.statements.linesOf(2025).slice(before).map((l) => l.description)).toEqual(["RENT", "SALARY"]);
  });

  it("imports the posted lines of a workbook with a pending section under them, and refuses a workbook with two accounts stacked", async () => {
    const head = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
    const pre = { rows: [["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Jan-2025"]] };
    const posted = [
      ["20/01/2025", "20/01/2025", "WAREHOUSE RENT", "4,000.00", "", "6,000.00"],
      ["21/01/2025", "21/01/2025", "CUSTOMER RECEIPT", "", "2,500.00", "8,500.00"],
    ];
    const hold = ["22/01/2025", "22/01/2025", "CARD AUTHORISATION - FUEL", "120.00", "", ""];
    const p = await openPage();
    const before = lineCount(2025);
    await p.getByRole("button", { name: "Import statement" }).click();

    const stacked = statementFile([pre, { rows: [head, ...posted] }, { rows: [["Account Number : 2098765432101"], ["Currency : USD"]] }, { rows: [head, ["21/01/2025", "21/01/2025", "INCOMING WIRE", "", "1,200.00", "3,200.00"]] }], "xlsx");
    await pick(p, "two-accounts.xlsx", stacked.bytes);
    await dialog(p)
      .getByTestId("statement-import-error")
      .getByText("The file holds the lines of 2 accounts (1012345678901, 2098765432101): export one account's statement at a time")
      .waitFor();
    expect(await importButton(p).isDisabled()).toBe(true);

    const pending = statementFile([pre, { rows: [head, ...posted] }, { title: "Pending transactions" }, { rows: [hold] }], "xlsx");
    await pick(p, "pending.xlsx", pending.bytes);
    await dialog(p).getByText("2 statement lines found in pending.xlsx").waitFor();
    expect(await sectionList(p)).toEqual(["Untitled section · 2 rows, 2 lines · taken in", "Pending transactions · 1 row, 1 line · left out (is titled as items not yet posted)"]);
    await importButton(p).filter({ hasText: "Import 2 lines" }).click();
    await toast(p, "Imported 2 new lines").waitFor();
    // The server holds the posted lines alone: the refused file stored nothing, the hold is not a line.
    expect(suite.server.statements.linesOf(2025).slice(before).map((l) => [l.description, l.debit, l.credit])).toEqual([
      ["WAREHOUSE RENT", 4000, null],
      ["CUSTOMER RECEIPT", null, 2500],
    ]);
    expect(lineCount(2025)).toBe(before + 2);
  });

  it("lists the file's sections, and imports a pending section the user takes in along with the posted lines", async () => {
    const head = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
    const pre = { rows: [["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Jan-2025"]] };
    const posted = [
      ["20/01/2025", "20/01/2025", "WAREHOUSE RENT", "4,000.00", "", "6,000.00"],
      ["21/01/2025", "21/01/2025", "CUSTOMER RECEIPT", "", "2,500.00", "8,500.00"],
    ];
    const holds = [
      ["22/01/2025", "22/01/2025", "CARD AUTHORISATION - FUEL", "120.00", "", ""],
      ["23/01/2025", "23/01/2025", "CARD AUTHORISATION - HOTEL", "900.00", "", ""],
    ];
    const p = await openPage();
    const before = lineCount(2025);
    await p.getByRole("button", { name: "Import statement" }).click();
    const file = statementFile([pre, { rows: [head, ...posted] }, { title: "Pending transactions" }, { rows: [head, ...holds] }], "xlsx");
    await pick(p, "with-holds.xlsx", file.bytes);
    await dialog(p).getByText("2 statement lines found in with-holds.xlsx").waitFor();
    await dialog(p).getByText("2 new", { exact: true }).waitFor();
    const pending = dialog(p).getByRole("checkbox", { name: /^Pending transactions/ });
    expect(await pending.getAttribute("aria-checked")).toBe("false");
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), "import-sections.png");

    // Taken in from the keyboard: the count, the duplicate check and the import follow.
    const checksBefore = suite.server.received({ command: "preview_bank_statement_import" }).length;
    await pending.focus();
    await p.keyboard.press("Space");
    await dialog(p).getByText("4 statement lines found in with-holds.xlsx").waitFor();
    await dialog(p).getByText("4 new", { exact: true }).waitFor();
    expect(await pending.getAttribute("aria-checked")).toBe("true");
    expect(suite.server.received({ command: "preview_bank_statement_import" }).length).toBe(checksBefore + 1);
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), "import-sections-taken-in.png");
    await importButton(p).filter({ hasText: "Import 4 lines" }).click();
    await toast(p, "Imported 4 new lines").waitFor();
    expect(suite.server.statements.linesOf(2025).slice(before).map((l) => l.description)).toEqual([
      "WAREHOUSE RENT",
      "CUSTOMER RECEIPT",
      "CARD AUTHORISATION - FUEL",
      "CARD AUTHORISATION - HOTEL",
    ]);
    expect(lineCount(2025)).toBe(before + 4);
  });

  // Sections as banks title and label them, each file picked, previewed and imported (or refused),
  // counting what the server stored.
  const SECTION_HEAD = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
  const SECTION_PERIOD = ["Period From 01-Jan-2025 to 31-Jan-2025"];
  const RENT = ["20/01/2025", "20/01/2025", "RENT", "4,000.00", "", "6,000.00"];
  const RECEIPT = ["21/01/2025", "21/01/2025", "RECEIPT", "", "2,500.00", "8,500.00"];
  const HOLDS = [
    ["22/01/2025", "22/01/2025", "CARD HOLD FUEL", "120.00", "", ""],
    ["23/01/2025", "23/01/2025", "CARD HOLD HOTEL", "900.00", "", ""],
  ];
  it.each([
    {
      how: "leaves out a pending section whose title carries a count, in an xlsx",
      name: "count-title.xlsx",
      bytes: statementFile([{ rows: [["Account Number : 1012345678901"], SECTION_PERIOD] }, { rows: [SECTION_HEAD, RENT, RECEIPT] }, { blank: true }, { title: "Pending Transactions (2)" }, { rows: [SECTION_HEAD, ...HOLDS] }], "xlsx").bytes,
      found: 2,
      left: "Pending Transactions (2)",
      take: false,
      stored: ["RENT", "RECEIPT"],
    },
    {
      how: "offers a clerk a file whose only section with the header is pending, and imports it once taken in",
      who: "Clerk" as const,
      name: "only-pending.xlsx",
      bytes: statementFile([{ rows: [["Account Number : 1012345678901"], SECTION_PERIOD] }, { title: "Pending transactions" }, { rows: [SECTION_HEAD, ...HOLDS] }], "xlsx").bytes,
      found: 0,
      left: "Pending transactions",
      take: true,
      stored: ["CARD HOLD FUEL", "CARD HOLD HOTEL"],
    },
    {
      how: "leaves out a pending section titled with its count of items over the narration column, in a semicolon text file",
      name: "items-title.xlsx",
      bytes: statementFile(
        [{ rows: [["Account Number : 1012345678901"], SECTION_PERIOD] }, { rows: [SECTION_HEAD, RENT, RECEIPT] }, { rows: [[null, null, "Pending Transactions (2 items)", null, null, null]] }, { rows: HOLDS }],
        "semicolon",
      ).bytes,
      found: 2,
      left: "Pending Transactions (2 items)",
      take: false,
      stored: ["RENT", "RECEIPT"],
    },
    {
      how: "asks the user about a section whose title names no kind, in a file without balances, and imports it once taken in",
      name: "other-title.xlsx",
      bytes: statementFile(
        [{ rows: [["Account Number : 1012345678901"], SECTION_PERIOD] }, { rows: [SECTION_HEAD, RENT.slice(0, 5), RECEIPT.slice(0, 5)] }, { title: "Other transactions" }, { rows: HOLDS }],
        "xlsx",
      ).bytes,
      found: 2,
      left: "Other transactions",
      asks: true,
      take: true,
      stored: ["RENT", "RECEIPT", "CARD HOLD FUEL", "CARD HOLD HOTEL"],
    },
    {
      how: "refuses a file whose second account stands under Statement of Account for A/C No.",
      name: "statement-of-account.xlsx",
      bytes: toBytes([
        ["Statement of Account for A/C No. 1012345678901"],
        SECTION_PERIOD,
        SECTION_HEAD,
        RENT,
        [],
        ["Statement of Account for A/C No. 2098765432101"],
        SECTION_HEAD,
        ["21/01/2025", "21/01/2025", "WIRE", "", "1,200.00", "3,200.00"],
      ]),
      refusal: "The file holds the lines of 2 accounts (1012345678901, 2098765432101): export one account's statement at a time",
      stored: [],
    },
    {
      how: "refuses a CSV whose second account is labelled A/C No",
      name: "ac-no.xlsx",
      bytes: csvFile([["A/C No : 1012345678901"], SECTION_PERIOD, SECTION_HEAD, RENT, [], ["A/C No : 2098765432101"], SECTION_HEAD, ["21/01/2025", "21/01/2025", "WIRE", "", "1,200.00", "3,200.00"]]),
      refusal: "The file holds the lines of 2 accounts (1012345678901, 2098765432101): export one account's statement at a time",
      stored: [],
    },
  ])("$how", async ({ name, bytes, found, left, asks, take, refusal, stored, who }) => {
    const p = await openPage({}, who);
    const before = lineCount(2025);
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, name, bytes);
    if (refusal) {
      await dialog(p).getByTestId("statement-import-error").getByText(refusal).waitFor();
      expect(await importButton(p).isDisabled()).toBe(true);
    } else {
      await dialog(p).getByText(`${found} statement lines found in ${name}`).waitFor();
      const pending = dialog(p).getByRole("checkbox", { name: new RegExp(`^${left!.replace(/[()]/g, "\\$&")}`) });
      expect(await pending.getAttribute("aria-checked")).toBe("false");
      // A section the file does not say is posted is marked for the user to decide.
      const marked = dialog(p).getByText("The file does not say whether one section's lines are posted: take in the ones that belong to the statement.");
      expect(await marked.count()).toBe(asks ? 1 : 0);
      await saveShot(dialog(p), shotsDir("velk-statement-shots"), `import-${name.replace(/\.\w+$/, "")}.png`);
      if (found === 0) {
        await dialog(p).getByText("Every section is left out: take in the ones whose lines to import.").waitFor();
        expect(await importButton(p).isDisabled()).toBe(true);
      }
      if (take) {
        await pending.click();
        await dialog(p).getByText(`${stored.length} new`, { exact: true }).waitFor();
      }
      await importButton(p).filter({ hasText: `Import ${stored.length} lines` }).click();
      await toast(p, `Imported ${stored.length} new lines`).waitFor();
    }
    expect(suite.server.statements.linesOf(2025).slice(before).map((l) => l.description)).toEqual(stored);
    expect(lineCount(2025)).toBe(before + stored.length);
  });

  it("marks the line where the running balance breaks, with its figures, before anything is stored", async () => {
    // The DEWA bill read twice: its copy takes 310.00 off 108,239.50 again but prints the same balance.
    const lines = [...SAMPLE_LINES.slice(0, 3), SAMPLE_LINES[2], SAMPLE_LINES[3]];
    const p = await openPage();
    const before = suite.server.received({ command: "import_bank_statement" }).length;
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, "doubled.xlsx", sampleStatement("xlsx", lines));
    await dialog(p).getByText("5 statement lines found in doubled.xlsx").waitFor();
    const breaks = dialog(p).getByTestId("statement-balance-breaks");
    expect(await breaks.locator("p").textContent()).toBe("The running balance breaks at 1 line: its amount does not carry the balance before it.");
    expect(await breaks.locator("li").allTextContents()).toEqual([
      "10/01/25 · DEWA BILL: Balance 108,239.50 does not follow: 108,239.50 − 310.00 = 107,929.50 expected",
    ]);
    await dialog(p).getByRole("tab", { name: "All (5)" }).click();
    // The copy, not the first DEWA line, is marked, and its figures follow it in the list.
    const rows = await previewRows(p);
    expect(rows).toEqual([
      [false, "CHQ PAID ACME SUPPLIES"],
      [false, "TRANSFER FROM NORTHWIND"],
      [false, "DEWA BILL"],
      [true, "DEWA BILL"],
      [false, "↳ Balance 108,239.50 does not follow: 108,239.50 − 310.00 = 107,929.50 expected"],
      [false, "CASH DEPOSIT"],
    ]);
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), "import-balance-break.png");
    expect(suite.server.received({ command: "import_bank_statement" })).toHaveLength(before);
  });

  const REVERSAL = "Row 5, not imported, moves the balance: 11,000.00 − 500.00 = 10,500.00";
  const MOVES = "The running balance moves at 1 row not imported: the imported lines' balance breaks there.";
  it.each([
    {
      how: "marks the place of a listed credit below zero, not the sound line after it",
      name: "reversal.xlsx",
      lines: [
        ["05/01/2025", "05/01/2025", "SALARY", "", "1,000.00", "11,000.00"],
        ["05/01/2025", "05/01/2025", "SALARY REVERSAL", "", "-500.00", "10,500.00"],
        ["06/01/2025", "06/01/2025", "RENT", "300.00", "", "10,200.00"],
      ],
      found: 2,
      said: [MOVES],
      listed: [REVERSAL],
      rows: [
        [false, "SALARY"],
        [false, `↳ ${REVERSAL}`],
        [false, "RENT"],
      ],
      shot: "import-listed-credit.png",
    },
    {
      how: "marks a broken line and the listed credit under it, each with its own figures",
      name: "broken.xlsx",
      lines: [
        ["04/01/2025", "04/01/2025", "OPENING", "", "100.00", "10,000.00"],
        ["05/01/2025", "05/01/2025", "SALARY", "", "1,000.00", "11,100.00"],
        ["06/01/2025", "06/01/2025", "SALARY REVERSAL", "", "-500.00", "10,600.00"],
        ["07/01/2025", "07/01/2025", "RENT", "300.00", "", "10,300.00"],
      ],
      found: 3,
      said: ["The running balance breaks at 1 line: its amount does not carry the balance before it.", MOVES],
      listed: ["05/01/25 · SALARY: Balance 11,100.00 does not follow: 10,000.00 + 1,000.00 = 11,000.00 expected", "Row 6, not imported, moves the balance: 11,100.00 − 500.00 = 10,600.00"],
      rows: [
        [false, "OPENING"],
        [true, "SALARY"],
        [false, "↳ Balance 11,100.00 does not follow: 10,000.00 + 1,000.00 = 11,000.00 expected"],
        [false, "↳ Row 6, not imported, moves the balance: 11,100.00 − 500.00 = 10,600.00"],
        [false, "RENT"],
      ],
      shot: "import-broken-and-listed.png",
    },
  ])("$how", async ({ name, lines, found, said, listed, rows, shot }) => {
    const head = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
    const file = csvFile([["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Jan-2025"], head, ...lines]);
    const p = await openPage();
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, name, file);
    await dialog(p).getByText(`${found} statement lines found in ${name}`).waitFor();
    const breaks = dialog(p).getByTestId("statement-balance-breaks");
    expect(await breaks.locator("p").allTextContents()).toEqual(said);
    expect(await breaks.locator("li").allTextContents()).toEqual(listed);
    await dialog(p).getByRole("tab", { name: `All (${found})` }).click();
    expect(await previewRows(p)).toEqual(rows);
    await saveShot(dialog(p), shotsDir("velk-statement-shots"), shot);
  });

  it("a statement dropped on the page opens the dialog with it", async () => {
    const p = await openPage({ "/tmp/jan.xlsx": sampleStatement("xlsx") });
    await drop(p, ["/tmp/jan.xlsx"]);
    await dialog(p).getByText("4 statement lines found in jan.xlsx").waitFor();
  });

  it("drops a duplicate check that a newer file overtook", { retry: 0 }, async () => {
    const p = await openPage();
    // The first file's check is answered only once the newer file's has been.
    suite.server.script("preview_bank_statement_import", { swallow: true }, { times: 1 });
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, "jan.xlsx", sampleStatement("xlsx"));
    await dialog(p).getByText("Checking for duplicates…").waitFor();
    const [old] = await suite.server.waitForCommand("preview_bank_statement_import");
    await pick(p, "big.xlsx", toBytes([...PREAMBLE, HEADER, ...generatedLines(7)]));
    await dialog(p).getByText("7 new", { exact: true }).waitFor();
    suite.server.sendRaw(JSON.stringify({ id: old.id, status: "success", result: { duplicates: [], newCount: 99, duplicateCount: 0 } }), { to: old.conn });
    // A push behind the old answer on the same connection: once it shows, that answer was handled.
    suite.server.push("NOTIFICATION", { title: "Later", body: "Sent after the old check" }, { to: old.conn });
    await toast(p, "Sent after the old check").waitFor();
    expect(await dialog(p).getByText("99 new").count()).toBe(0);
    expect(await importButton(p).textContent()).toBe("Import 7 lines");
  });

  it("a failed duplicate check still allows the import", async () => {
    const p = await openPage();
    suite.server.script("preview_bank_statement_import", { error: "database is busy" }, { times: 1 });
    await p.getByRole("button", { name: "Import statement" }).click();
    await pick(p, "jan.xlsx", sampleStatement("xlsx"));
    await dialog(p).getByText(/Duplicate check failed: .*database is busy.* Import is still safe — duplicates are skipped server-side\./).waitFor();
    expect(await importButton(p).getAttribute("title")).toMatch(/^Duplicate check failed \(.*database is busy.*\); import will still skip duplicates server-side\.$/);
    await importButton(p).click();
    await toast(p, "Imported 4 new lines").waitFor();
  });

  it("ends each bad file with an error in the dialog, imports nothing, and still imports a good file after", async () => {
    const good = sampleStatement("xlsx");
    // A zip whose directory says its sheet unpacks to 4 GiB.
    const bomb = good.slice();
    const view = new DataView(bomb.buffer);
    for (let i = bomb.length - 22; i > 0; i--) if (view.getUint32(i, true) === 0x02014b50) view.setUint32(i + 24, 0xfffffff0, true);
    const files: Files = {
      "/tmp/truncated.xlsx": good.slice(0, Math.floor(good.length / 2)),
      "/tmp/noise.xls": new Uint8Array(randomBytes(50_000)),
      "/tmp/bomb.xlsx": bomb,
      "/tmp/folder.xlsx": { error: "Failed to read file '/tmp/folder.xlsx': Is a directory (os error 21)" },
      "/tmp/huge.xlsx": { error: "Failed to read file '/tmp/huge.xlsx': file is larger than 256 MiB" },
      "/tmp/empty.xlsx": new Uint8Array(0),
    };
    const p = await openPage(files);
    const errors: Record<string, string | null> = {};
    for (const path of ["/tmp/truncated.xlsx", "/tmp/noise.xls", "/tmp/bomb.xlsx", "/tmp/empty.xlsx"]) {
      await p.getByRole("button", { name: "Import statement" }).click();
      await drop(p, [path]);
      await dialog(p).getByTestId("statement-import-error").waitFor({ timeout: 10_000 });
      errors[path] = await dialog(p).getByTestId("statement-import-error").textContent();
      expect(await importButton(p).isDisabled()).toBe(true);
      await dialog(p).getByRole("button", { name: "Cancel" }).click();
      await dialog(p).waitFor({ state: "detached" });
    }
    expect(errors["/tmp/bomb.xlsx"]).toMatch(/^The workbook unpacks to \d+ MiB/);
    expect(Object.values(errors).every((e) => e && e.length > 5)).toBe(true);
    await p.getByRole("button", { name: "Import statement" }).click();
    for (const path of ["/tmp/folder.xlsx", "/tmp/huge.xlsx"]) {
      await drop(p, [path]);
      await toast(p, (files[path] as { error: string }).error).waitFor();
    }
    expect(lineCount(2025)).toBe(0);
    await pick(p, "jan.xlsx", good);
    await importButton(p).filter({ hasText: "Import 4 lines" }).click();
    await toast(p, "Imported 4 new lines").waitFor();
    console.log("bad-file errors:", JSON.stringify(errors));
  });
});
