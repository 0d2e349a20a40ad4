
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { authsSoFar, connectedAgain, openWindow, receivedSoFar, signIn } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-record-table-shots");
const suite = browserSuite({ server: { seed: true } });

describe("the payments page", () => {
  it("saves its column layout once, not again when the connection drops and comes back", async () => {
    const saves = () => suite.server.received({ command: "save_table_preferences" }).length;
    const before = saves();
    const p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/bank-payments");
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    // The seed holds no layout: the table's first one is saved once.
    await expect.poll(saves).toBe(before + 1);
    const auths = authsSoFar(suite.server);
    suite.server.drop({ terminate: true });
    await connectedAgain(p, suite.server, auths, { clock: false });
    // Down for a second or more: the selection column went and came back.
    await p.waitForTimeout(2_500);
    await receivedSoFar(suite.server);
    expect(saves()).toBe(before + 1);
  });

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
    await saveShot(p, SHOTS, "payments-page-search.png");
    await p.getByLabel("Search table").fill("");
    await p.locator('[data-sonner-toast]').first().waitFor({ state: "detached", timeout: 15_000 }).catch(() => {});
    await saveShot(p, SHOTS, "payments-page.png");
  });

  it("fits its page into the box at every window height, though the first row is shorter", async () => {
    // The first row shares its top border with the header, so it is a pixel shorter than the
    // rows after it; a page sized from it alone runs past the box at some heights.
    const p = await openWindow(suite);
    await signIn(p, suite.site.url, "Admin", "/bank-payments");
    const box = p.locator('[data-slot="record-table-box"]');
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    const misfits: string[] = [];
    for (let height = 700; height <= 741; height += 1) {
      await p.setViewportSize({ width: 1280, height });
      const fit = await box.evaluate(async (el) => {
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const rows = [...el.querySelectorAll("tbody tr[data-row-id]")];
        const last = rows.at(-1)!.getBoundingClientRect().bottom;
        const room = el.getBoundingClientRect().bottom;
        return { size: Number((el as HTMLElement).dataset.pageSize), drawn: rows.length, over: last - room };
      });
      if (fit.over > 0.5 || fit.drawn !== fit.size) misfits.push(`${height}px: ${fit.drawn} rows, ${fit.over.toFixed(1)}px over`);
    }
    expect(misfits).toEqual([]);
  });
});
