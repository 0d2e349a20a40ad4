import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { browserSuite, shotsDir } from "../../support/browser";
import { openWindow, signIn } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-record-table-shots");
const suite = browserSuite({ server: { seed: true } });

describe("the payments page", () => {
  it("shows the year's payments from the server with an administrator's alerts", async () => {
    const p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/bank-payments");
    const rows = p.locator("tbody tr[data-row-id]");
    await rows.first().waitFor();
    const year = new Date().getFullYear();
    const stored = suite.server.recordStore.list("BANK_PAYMENT", year);
    const size = Number(await p.locator('[data-slot="record-table-box"]').getAttribute("data-page-size"));
    expect(await rows.count()).toBe(Math.min(size, stored.length));
    // Highest serial number first.
    const top = Math.max(...stored.map((r) => Number(r.slNo)));
    expect(await rows.first().locator('td[data-column-id="slNo"]').textContent()).toBe(String(top));
    expect(await p.locator("tr.row-alert-warning, tr.row-alert-info").count()).toBeGreaterThan(0);

    await p.getByLabel("Search table").fill("cheque");
    await expect.poll(() => p.locator('[data-slot="search-count"]').textContent()).toMatch(/^\d+ of \d+$/);
    await p.screenshot({ path: join(SHOTS, "payments-page-search.png") });
    await p.getByLabel("Search table").fill("");
    await p.locator('[data-sonner-toast]').first().waitFor({ state: "detached", timeout: 15_000 }).catch(() => {});
    await p.screenshot({ path: join(SHOTS, "payments-page.png") });
  });
});
