// Statement files and missing dates on the reconciliation page against the demonstration: January's
// file carries every confirmed match, February's none; the week between them no statement covers.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openWindow, receivedSoFar, signIn, toast } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const SHOTS = shotsDir("velk-reconciliation-shots");
const year = new Date().getFullYear();
const yy = String(year).slice(2);
const JAN = `statement-${year}-01.xlsx`;
const FEB = `statement-${year}-02.xlsx`;

const importOf = (name: string) => [...suite.server.statements.imports.values()].find((i) => i.sourceFile === name)!;
const linesOf = (name: string) => suite.server.statements.linesOf(null).filter((l) => l.importBatchId === importOf(name).id).length;
const received = (command: string) => suite.server.received({ command });

async function openPage(storage?: Record<string, string>): Promise<Page> {
  const p = await openWindow(suite, { width: 1500, storage });
  await signIn(p, suite.site.url, "Admin", "/bank-reconciliation");
  await p.getByText("CBD statement lines matched against payments, receipts and deposits.").waitFor();
  return p;
}

async function openFiles(p: Page, n: number) {
  await p.getByRole("button", { name: `Files (${n})` }).click();
  await p.getByRole("dialog").getByText("Statement files", { exact: true }).waitFor();
}

describe("statement files", () => {
  it("deleting a file with matched lines previews the unlinks, survives a refusal and deletes with force", async () => {
    const links = suite.server.statements.links.size;
    expect(links).toBeGreaterThan(0);
    const janLines = linesOf(JAN);
    const p = await openPage();
    await p.getByRole("button", { name: `Done ${links}` }).waitFor();
    await openFiles(p, 2);
    const jan = p.locator(`li[data-file-id="${importOf(JAN).id}"]`);
    await jan.getByText(`${links} reconciled`).waitFor();
    await jan.getByText(`${janLines} lines`, { exact: true }).waitFor();
    await jan.getByText(`01/01/${yy} → 31/01/${yy} · 1012345678901`).waitFor();
    const del = p.getByRole("button", { name: `Delete ${JAN}` });
    expect(await del.getAttribute("title")).toBe("Preview unlinks, then delete");

    // The line preview of a file, newest first.
    await jan.getByRole("button", { name: JAN, exact: true }).click();
    await jan.locator('[data-slot="statement-file-lines"] tbody tr').first().waitFor();
    expect(await jan.locator('[data-slot="statement-file-lines"] tbody tr').count()).toBe(janLines);
    expect(await jan.locator('[data-slot="statement-file-lines"] tbody tr').first().locator("td").first().textContent()).toBe(`31/01/${yy}`);
    await saveShot(p, SHOTS, "files-list.png");

    await del.click();
    await p.getByText("Delete statement file?").waitFor();
    await p.getByText(`${links} linked entries will be unlinked:`).waitFor();
    const confirm = p.getByRole("button", { name: `Delete + unlink (${janLines} lines, ${links} unlinks)` });
    await confirm.waitFor();
    expect(await p.getByText("link only").count()).toBe(links);
    await saveShot(p, SHOTS, "files-unlink.png");

    suite.server.script("delete_statement_import", { error: "Database is busy" }, { times: 1 });
    await confirm.click();
    await toast(p, "Database is busy").waitFor();
    expect(suite.server.statements.links.size).toBe(links);
    await confirm.waitFor();

    await confirm.click();
    await toast(p, `Deleted ${janLines} lines from '${JAN}', unlinked ${links} entries`).waitFor();
    expect(received("delete_statement_import").map((r) => r.params.force)).toEqual([true, true]);
    expect(suite.server.statements.links.size).toBe(0);
    expect(suite.server.statements.imports.size).toBe(1);
    // The page drops the file's lines and the file at once.
    await p.getByRole("dialog").getByText("Statement files", { exact: true }).waitFor();
    expect(await p.locator("li[data-file-id]").count()).toBe(1);
    await p.keyboard.press("Escape");
    await p.getByRole("button", { name: "Files (1)" }).waitFor();
    await p.getByRole("button", { name: "Done 0" }).waitFor();
  });

  it("a file whose matched lines lie outside the working year still shows its unlinks first", async () => {
    const links = suite.server.statements.links.size;
    const p = await openPage({ "selected-year": String(year - 1) });
    await p.getByText("No statement lines yet — import your first bank statement to begin.").waitFor();
    await openFiles(p, 2);
    const jan = p.locator(`li[data-file-id="${importOf(JAN).id}"]`);
    await jan.getByText("0 lines", { exact: true }).waitFor();
    expect(await jan.getByText(/reconciled/).count()).toBe(0);
    const del = p.getByRole("button", { name: `Delete ${JAN}` });
    expect(await del.getAttribute("title")).toBe("Delete 0 lines");
    let asked = false;
    p.on("dialog", (d) => void ((asked = true), d.dismiss()));
    await del.click();
    await p.getByText(`${links} linked entries will be unlinked:`).waitFor();
    expect(asked).toBe(false);
    await p.getByRole("button", { name: "Cancel" }).click();
    await p.getByRole("dialog").getByText("Statement files", { exact: true }).waitFor();
    expect(await receivedSoFar(suite.server)).not.toContain("delete_statement_import");
    expect(suite.server.statements.imports.size).toBe(2);
  });

  it("a file without matches asks the standard box, and is deleted without force only when accepted", async () => {
    const febLines = linesOf(FEB);
    const p = await openPage();
    await openFiles(p, 2);
    const del = p.getByRole("button", { name: `Delete ${FEB}` });
    expect(await del.getAttribute("title")).toBe(`Delete ${febLines} lines`);
    const answers = [false, true];
    const asked: string[] = [];
    p.on("dialog", (d) => {
      asked.push(d.message());
      void (answers.shift() ? d.accept() : d.dismiss());
    });
    await del.click();
    await expect.poll(() => asked.length).toBe(1);
    expect(asked[0]).toBe(`Delete '${FEB}' (${febLines} lines, 08/02/${yy} → 28/02/${yy})? You can re-upload the file afterwards.`);

    await del.click();
    await toast(p, `Deleted ${febLines} lines from '${FEB}'`).waitFor();
    // The accepted delete came after the cancelled one on the same connection: only it was sent.
    expect(received("delete_statement_import").map((r) => r.params.force)).toEqual([false]);
    expect(await toast(p, "unlinked").count()).toBe(0);
  });
});

describe("missing dates", () => {
  it("lists February's uncovered week by month", async () => {
    const p = await openPage();
    await p.getByRole("button", { name: "Missing dates (7)" }).click();
    await p.getByText("Missing statement dates").waitFor();
    const months = p.locator('[data-slot="missing-months"]');
    await months.getByText(`Feb ${year}`).waitFor();
    await months.getByText("7 missing", { exact: true }).waitFor();
    await months.getByText(`· 01/02/${yy} → 07/02/${yy} (7 days)`).waitFor();
    await months.getByText("7 missing dates in total.").waitFor();
    expect(await months.getByText(`Jan ${year}`).count()).toBe(0);
    await saveShot(p, SHOTS, "missing-dates.png");
  });
});
