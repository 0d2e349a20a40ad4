// The reconciliation page in Chromium against the demonstration: two months of lines, most of
// January matched, the week no statement covers shown as a gap row, and the month select.
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openWindow, receivedSoFar, signIn, toast } from "../../nav/e2e/session";
import { sampleStatement } from "../../statements/fixtures.mjs";

const suite = browserSuite({ server: { seed: true } });
const SHOTS = shotsDir("velk-reconciliation-shots");
const year = new Date().getFullYear();
const yy = String(year).slice(2);

describe("reconciliation page", () => {
  it("shows the demonstration months with statuses, dividers and the missing week", async () => {
    const p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/bank-reconciliation");
    await p.getByText("CBD statement lines matched against payments, receipts and deposits.").waitFor();
    const links = suite.server.statements.links.size;
    expect(links).toBeGreaterThan(0);
    await p.getByRole("button", { name: `Done ${links}` }).waitFor();
    await p.getByText(`— Feb ${year} —`).waitFor();
    // Oldest first: January, then the gap, then February, on whichever page it falls.
    await p.getByRole("button", { name: "VALUE DATE" }).click();
    await p.getByRole("button", { name: "VALUE DATE" }).click();
    const gap = p.getByText(`⋯ 01/02/${yy} → 07/02/${yy} (7 days) · 7 days missing ⋯`);
    for (let i = 0; i < 6 && !(await gap.isVisible()); i++) await p.getByRole("button", { name: "Go to next page" }).click();
    await gap.waitFor();
    await saveShot(p, SHOTS, "page.png");
    expect(await gap.getAttribute("title")).toMatch(new RegExp(`^Missing: 01 Feb ${year}, 02 Feb ${year}, .*07 Feb ${year}$`));

    // A filter by chip hides dividers and gap rows and says so.
    await p.getByRole("button", { name: /^Conflict \d+$/ }).click();
    await p.getByText(/date gaps hidden while sorted\/filtered\./).waitFor();
    expect(await p.getByText(/days missing/).count()).toBe(0);
    await p.getByRole("button", { name: /^Conflict \d+$/ }).click();

    await p.getByRole("combobox", { name: "Month" }).click();
    await p.getByRole("option", { name: `Jan ${year}` }).click();
    await p.getByText(/^Showing \d+ of 21 lines/).waitFor();
    expect(await p.getByText(`— Jan ${year} —`).count()).toBe(0);
    await saveShot(p, SHOTS, "january.png");
  });

  it("opened from the sidebar asks its opening questions once each, and following its link there asks nothing", { retry: 0 }, async () => {
    const p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/dashboard");
    await p.locator("main h1", { hasText: "Dashboard" }).waitFor();
    const OPENING = ["get_table_preferences", "get_bank_statements", "get_statement_imports", "preview_reconciliation"];
    const asked = () => suite.server.receivedLog.filter((e) => OPENING.includes(String(e.command))).map((e) => `${e.command} ${JSON.stringify(e.params.year ?? null)}`);
    suite.server.receivedLog = [];
    const link = p.locator('[data-slot="sidebar"] a[href="/bank-reconciliation"]');
    await link.click();
    await p.getByText(/^Showing \d+ of \d+ lines/).waitFor();
    expect(asked()).toEqual(["get_table_preferences null", `get_bank_statements ${year}`, "get_statement_imports null", "preview_reconciliation null"]);
    await link.click();
    await receivedSoFar(suite.server);
    expect(asked()).toHaveLength(4);
  });

  it("a refused load shows why with Retry, not an empty statement, and Retry brings the lines", async () => {
    suite.server.script("get_bank_statements", { error: "Database is busy" }, { times: 1 });
    const p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/bank-reconciliation");
    await p.getByText("Failed to load bank reconciliation").waitFor();
    // The refusal's toast says it too; the page's own place is what counts here.
    await p.getByRole("main").getByText("Database is busy", { exact: true }).waitFor();
    expect(await p.getByText(/No statement lines yet/).count()).toBe(0);
    await saveShot(p, SHOTS, "page-refused.png");
    await p.getByRole("button", { name: "Retry" }).click();
    await p.getByText(/^Showing \d+ of \d+ lines/).waitFor();
    expect(await p.getByText("Failed to load bank reconciliation").count()).toBe(0);
  });

  it("a refused file list is a refusal with Retry in the files and missing-dates dialogs", async () => {
    suite.server.script("get_statement_imports", { error: "Database is busy" }, { times: 1 });
    const p = await openWindow(suite, { width: 1500 });
    await signIn(p, suite.site.url, "Admin", "/bank-reconciliation");
    await p.getByText(/^Showing \d+ of \d+ lines/).waitFor();
    await p.getByRole("button", { name: "Missing dates", exact: true }).click();
    await p.getByRole("dialog").getByText("Could not load statement files").waitFor();
    await p.keyboard.press("Escape");
    await p.getByRole("dialog").waitFor({ state: "detached" });
    await p.getByRole("button", { name: "Files", exact: true }).click();
    const dialog = p.getByRole("dialog");
    await dialog.getByText("Could not load statement files").waitFor();
    await dialog.getByText("Database is busy", { exact: true }).waitFor();
    // Not the files made up from the lines, nor "No statement files imported yet."
    expect(await dialog.locator("li[data-file-id]").count()).toBe(0);
    await saveShot(p, SHOTS, "files-refused.png");
    await dialog.getByRole("button", { name: "Retry" }).click();
    await expect.poll(() => dialog.locator("li[data-file-id]").count()).toBe(2);
    // The page behind an open dialog is hidden from the reader; its button counts once it closes.
    await p.keyboard.press("Escape");
    await p.getByRole("dialog").waitFor({ state: "detached" });
    await p.getByRole("button", { name: "Files (2)" }).waitFor();
  });

  it("a statement imported on the page shows at once there and in another window, with the files and the missing dates", { retry: 0 }, async () => {
    // Last year, where the demonstration has no lines: one January statement of three lines.
    const last = year - 1;
    const file = sampleStatement(
      "xlsx",
      [
        [`05-jan-${last}`, `05-jan-${last}`, "DR", "CHQ PAID ACME SUPPLIES", "000123", 1250.5, null, 98749.5, "CHQ"],
        [`12-jan-${last}`, `12-jan-${last}`, "CR", "TRANSFER FROM NORTHWIND", null, null, 9800, 108549.5, "TRF"],
        [`20-jan-${last}`, `20-jan-${last}`, "DR", "DEWA BILL", null, 310, null, 108239.5, ""],
      ],
      [["Account Number : 1012345678901"], [`Period From 01-Jan-${last} to 31-Jan-${last}`], []],
    );
    const open = async () => {
      const p = await openWindow(suite, { width: 1500, storage: { "selected-year": String(last) } });
      await signIn(p, suite.site.url, "Admin", "/bank-reconciliation");
      await p.getByText("No statement lines yet — import your first bank statement to begin.").waitFor();
      // The demonstration's two files, a week between them.
      await p.getByRole("button", { name: "Files (2)" }).waitFor();
      await p.getByRole("button", { name: "Missing dates (7)" }).waitFor();
      return p;
    };
    const w1 = await open();
    const w2 = await open();

    await w1.getByRole("button", { name: "Import statement" }).click();
    await w1.getByTestId("statement-file-input").setInputFiles({ name: "jan.xlsx", mimeType: "application/octet-stream", buffer: Buffer.from(file) });
    await w1.getByTestId("statement-import-dialog").getByText("3 new", { exact: true }).waitFor();
    await w1.getByTestId("statement-import-dialog").getByRole("button", { name: "Import 3 lines" }).click();
    await toast(w1, "Imported 3 new lines").waitFor();

    // The server holds the lines and the file; every day from February of last year to the end
    // of January this year is now a gap between the files, beside the demonstration's week.
    expect(suite.server.statements.linesOf(last)).toHaveLength(3);
    expect(suite.server.statements.imports.size).toBe(3);
    const gap = (Date.UTC(year, 0, 1) - Date.UTC(last, 1, 1)) / 86_400_000;
    for (const p of [w1, w2]) {
      await p.getByText(/^Showing 3 of 3 lines/).waitFor();
      expect(await p.locator("tbody tr").filter({ hasText: "DEWA BILL" }).count()).toBe(1);
      await p.getByRole("button", { name: "Files (3)" }).waitFor();
      await p.getByRole("button", { name: `Missing dates (${gap + 7})` }).waitFor();
    }
    await saveShot(w1, SHOTS, "own-import.png");
  });
});
