// The ledger picker in the record pages' rows: opening a record by its payee cell and pressing
// Enter at once changes nothing on the server.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, newDouble } from "../../support/browser";
import { signIn } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();

const PAGES = [
  { path: "/bank-payments", kind: "BANK_PAYMENT", payee: "favoredTo", update: "update_bank_payment" },
  { path: "/bank-receipts", kind: "BANK_RECEIPT", payee: "favouredTo", update: "update_bank_receipt" },
] as const;

async function openPage(path: string): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600 });
  await signIn(p, suite.site.url, "Admin", path);
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

describe("the payee picker of a record row", () => {
  it.each(PAGES)("on $path, Enter in the picker opened from the payee cell keeps the stored payee", async ({ path, kind, payee, update }) => {
    const listed = suite.server.recordStore.list(kind, YEAR) as Record<string, unknown>[];
    // The two rows on top: the highest serial numbers. The first names no ledger, which the
    // picker would otherwise replace with the first ledger it offers.
    const [record, other] = [...listed].sort((a, b) => Number(b.slNo) - Number(a.slNo));
    record[payee] = "Old Payee Ltd";
    const p = await openPage(path);
    const cell = (r: Record<string, unknown>, column: string) => p.locator(`tr[data-row-id="${r.id}"] td[data-column-id="${column}"]`);

    await cell(record, payee).click();
    const picker = p.locator('tr[data-slot="inline-row"] [role="combobox"][aria-autocomplete="list"]');
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("aria-autocomplete"))).toBe("list");
    await p.getByRole("option").first().waitFor();
    expect(await picker.inputValue()).toBe("Old Payee Ltd");
    await p.keyboard.press("Enter");
    await p.locator('tr[data-slot="inline-row"]').waitFor({ state: "detached" });

    // A later change on the same connection: once it has arrived, anything the row sent has too.
    const status = cell(other, "status").getByRole("combobox");
    const next = other.status === "CANCELLED" ? "PENDING" : "CANCELLED";
    await status.click();
    await p.getByRole("option", { name: next }).click();
    await expect.poll(() => suite.server.received({ command: update }).some((r) => String(r.params.id) === String(other.id))).toBe(true);
    const touched = suite.server.received({ command: update }).filter((r) => String(r.params.id) === String(record.id));
    expect(touched.filter((r) => payee in (r.params.request as object))).toEqual([]);
    expect(record[payee]).toBe("Old Payee Ltd");
  });
});
