
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { answeredSoFar, header, headerIds, openFixture, pageText, payments, row, YEAR } from "./fixture";

const SHOTS = shotsDir("velk-record-table-shots");
const suite = browserSuite({ server: {} });

const admin = () => suite.server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
const saves = () => suite.server.received({ command: "save_table_preferences" });

describe("record table in Chromium against the test server", () => {
  // Many steps, each a round trip to the browser: a minute is tight on a loaded machine.
  it("saves a column move, and a resize of many steps once, a second after the last change", { retry: 0, timeout: 120_000 }, async () => {
    admin();
    const p = await openFixture(suite, { records: payments(30), clock: true });
    await suite.server.waitForCommand("save_table_preferences", { count: 1, timeoutMs: 5000 });
    expect(saves()).toHaveLength(1);

    // Drag PARTY by its grip onto PV NO.; a move of under 8 px first must not start a drag.
    const grip = header(p, "party").locator('[data-slot="column-grip"]');
    const from = (await grip.boundingBox())!;
    const to = (await header(p, "pvNo").boundingBox())!;
    await p.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await p.mouse.down();
    await p.mouse.move(from.x + from.width / 2 - 5, from.y + from.height / 2);
    await p.mouse.move(to.x + 10, to.y + to.height / 2, { steps: 12 });
    await p.mouse.move(to.x + 5, to.y + to.height / 2, { steps: 2 });
    await p.mouse.up();
    await expect.poll(() => headerIds(p)).toEqual(expect.arrayContaining(["party"]));
    const ids = await headerIds(p);
    expect(ids.indexOf("party")).toBeLessThan(ids.indexOf("pvNo"));
    expect(ids.at(-1)).toBe("actions");

    await expect.poll(() => saves().length, { timeout: 5000 }).toBe(2);
    // The selection column, drawn first whenever the user may delete, is not saved.
    const saved = ids.filter((id) => id !== "select");
    expect((saves()[1].params.request as { settings: { columnOrder: string[] } }).settings.columnOrder).toEqual(saved);

    // Widen BANK by 60 px with its handle over 1.25 s of the page's clock, a step every 250 ms:
    // one save, a second after the last step.
    await p.clock.pauseAt(await p.evaluate(() => Date.now() + 1_000));
    const handle = header(p, "bank").locator('[data-slot="column-resizer"]');
    const h = (await handle.boundingBox())!;
    const before = (await header(p, "bank").boundingBox())!.width;
    await p.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
    await p.mouse.down();
    for (let step = 1; step <= 6; step++) {
      if (step > 1) await p.clock.runFor(250);
      await p.mouse.move(h.x + h.width / 2 + step * 10, h.y + h.height / 2);
    }
    await p.mouse.up();
    expect((await header(p, "bank").boundingBox())!.width).toBeCloseTo(before + 60, -1);
    await p.clock.runFor(999);
    await answeredSoFar(p);
    expect(saves()).toHaveLength(2);
    await p.clock.runFor(1);
    await expect.poll(() => saves().length).toBe(3);
    await p.clock.runFor(2_000);
    await answeredSoFar(p);
    expect(saves()).toHaveLength(3);
    await p.clock.resume();
    const request = saves()[2].params.request as { settings: { columnOrder: string[]; columnSizing: Record<string, number> }; columnTypes: Record<string, unknown> };
    expect(request.settings.columnOrder).toEqual(saved);
    expect(request.settings.columnSizing.bank).toBe(210);
    expect(request.columnTypes.amount).toEqual({ type: "number", format: "decimal-separator" });
    await saveShot(p, SHOTS, "table-after-move.png");
  });

  it("two windows of one user widen a column each: the stored layout keeps both widths", { timeout: 120_000 }, async () => {
    admin();
    const widen = async (p: Page, column: string, px: number) => {
      const h = (await header(p, column).locator('[data-slot="column-resizer"]').boundingBox())!;
      await p.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
      await p.mouse.down();
      await p.mouse.move(h.x + h.width / 2 + px, h.y + h.height / 2, { steps: 4 });
      await p.mouse.up();
    };
    const sizing = () => (saves().at(-1)!.params.request as { settings: { columnSizing: Record<string, number> } }).settings.columnSizing;
    // Both windows have shown the table, and saved its first layout, before either changes it.
    const one = await openFixture(suite, { records: payments(5) });
    await expect.poll(() => saves().length).toBe(1);
    const two = await openFixture(suite, { records: payments(5) });
    await expect.poll(() => saves().length).toBe(2);

    await widen(one, "bank", 40);
    await expect.poll(() => saves().length).toBe(3);
    const bank = sizing().bank;
    expect(bank).toBeGreaterThan(0);
    await widen(two, "party", 30);
    await expect.poll(() => saves().length).toBe(4);
    expect(sizing()).toMatchObject({ bank, party: expect.any(Number) });
  });

  it("moves a column from the keyboard: space on its grip, an arrow, space again", async () => {
    admin();
    const p = await openFixture(suite, { records: payments(30) });
    const before = await headerIds(p);
    const grip = header(p, "party").locator('[data-slot="column-grip"]');
    const at = before.indexOf("party");
    // Each key once the drag has taken the one before: picked up, then over the column before.
    await grip.focus();
    await p.keyboard.press("Space");
    await expect.poll(() => grip.getAttribute("aria-pressed")).toBe("true");
    await p.keyboard.press("ArrowLeft");
    await expect.poll(() => p.locator('[id^="DndLiveRegion"]').textContent()).toBe(`Draggable item party was moved over droppable area ${before[at - 1]}.`);
    await p.keyboard.press("Space");
    const moved = [...before.slice(0, at - 1), "party", before[at - 1], ...before.slice(at + 1)];
    await expect.poll(() => headerIds(p)).toEqual(moved);
    await expect.poll(() => saves().at(-1)?.params.request, { timeout: 5000 }).toMatchObject({ settings: { columnOrder: moved } });
    // The grip keeps the focus through the move.
    expect(await p.evaluate(() => document.activeElement?.getAttribute("data-slot"))).toBe("column-grip");
  });

  it("fits a box that shrank since its page was last fitted there before the rows show", async () => {
    admin();
    const p = await openFixture(suite, { records: payments(80) });
    const size = Number(await p.locator('[data-slot="record-table-box"]').getAttribute("data-page-size"));
    expect(size).toBeGreaterThan(4);
    // Mounted again with the host `less` px lower: the page size and the rows drawn in the first
    // frame that has rows (the measure before the paint has corrected the page by then).
    const remount = (less: number) =>
      p.evaluate(async (less) => {
        const t = (window as any).velkTable;
        const records = await t.api.getBankPayments(new Date().getFullYear());
        t.unmount();
        const style = document.getElementById("host-height") ?? document.head.appendChild(Object.assign(document.createElement("style"), { id: "host-height" }));
        style.textContent = `#velk-table-root > div { height: calc(100vh - ${less}px) !important; }`;
        t.mount({ records });
        while (!document.querySelector("tbody tr[data-row-id]")) await new Promise((r) => requestAnimationFrame(r));
        const box = document.querySelector('[data-slot="record-table-box"]') as HTMLElement;
        const rows = [...document.querySelectorAll("tbody tr[data-row-id]")];
        return { pageSize: Number(box.dataset.pageSize), drawn: rows.length, overflow: rows.at(-1)!.getBoundingClientRect().bottom - box.getBoundingClientRect().bottom };
      }, less);

    const again = await remount(0);
    expect([again.pageSize, again.drawn]).toEqual([size, size]);
    const smaller = await remount(4 * 34);
    expect(smaller.pageSize).toBeLessThan(size);
    expect(smaller.drawn).toBe(smaller.pageSize);
    expect(smaller.overflow).toBeLessThanOrEqual(0);
  });

  it("turns to the page of a record asked for, flashes it, and keeps the flash through an update", async () => {
    admin();
    const p = await openFixture(suite, {
      records: payments(60),
      // Asked for before the table exists: the pending request is taken when it mounts.
      beforeMount: (page) => page.evaluate(() => (window as any).velkTable.requestRecordFocus("2")),
    });
    const size = Number(await p.locator('[data-slot="record-table-box"]').getAttribute("data-page-size"));
    const pages = Math.ceil(60 / size);
    // Sorted by serial number, descending: record 2 is the 59th row.
    const expected = Math.floor(58 / size) + 1;
    await expect.poll(() => pageText(p)).toBe(`Page ${expected} of ${pages}`);
    await expect.poll(() => row(p, 2).getAttribute("class")).toContain("row-focus-flash");
    expect(await row(p, 2).evaluate((el) => getComputedStyle(el).animationName)).toBe("row-focus-pulse");

    // An unknown id changes nothing: looked at once a record update sent after it is drawn.
    await p.evaluate(() => window.dispatchEvent(new CustomEvent("VELK_FOCUS_RECORD", { detail: { recordId: "999" } })));
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: { id: 2, party: "Second Party Updated" } });
    await expect.poll(() => row(p, 2).locator('td[data-column-id="party"]').textContent()).toBe("Second Party Updated");
    expect(await pageText(p)).toBe(`Page ${expected} of ${pages}`);
    expect(await row(p, 2).getAttribute("class")).toContain("row-focus-flash");
    // A record update while it flashes redraws the row, still flashing, with its search marks.
    await p.getByLabel("Search table").fill("Gulf");
    await p.evaluate(() => window.dispatchEvent(new CustomEvent("VELK_FOCUS_RECORD", { detail: { recordId: "4" } })));
    await expect.poll(() => row(p, 4).getAttribute("class")).toContain("row-focus-flash");
    const marks = () => p.evaluate(() => [...((CSS as any).highlights.get("velk-search") ?? [])].map((r: Range) => r.toString()));
    expect((await marks()).length).toBeGreaterThan(0);
    suite.server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: { id: 4, party: "Gulf Freight Updated", amount: 7777 } });
    await expect.poll(() => row(p, 4).locator('td[data-column-id="party"]').textContent()).toBe("Gulf Freight Updated");
    expect(await row(p, 4).getAttribute("class")).toContain("row-focus-flash");
    const after = await marks();
    expect(after.every((m) => m.toLowerCase() === "gulf")).toBe(true);
    const rowMarks = await row(p, 4).evaluate((tr) =>
      [...((CSS as any).highlights.get("velk-search") ?? [])].filter((r: Range) => tr.contains(r.startContainer)).length,
    );
    expect(rowMarks).toBeGreaterThanOrEqual(2);
    await saveShot(p, SHOTS, "table-focus-search.png");
    await expect.poll(() => row(p, 4).getAttribute("class"), { timeout: 6000 }).not.toContain("row-focus-flash");
  });

  it("keeps the selection when the server refuses a batch delete, and clears it after a delete", async () => {
    admin();
    const p = await openFixture(suite, { records: payments(12), enableRowSelection: true });
    await header(p, "select").waitFor();
    for (const id of [12, 11, 10]) await row(p, id).getByLabel("Select row").check();
    // Two of the three filtered out: the selection still counts all three.
    await p.getByLabel("Search table").fill("PV-0012");
    await expect.poll(() => p.locator('[data-slot="batch-delete-bar"]').textContent()).toContain("3 items selected");
    // The pager counts only the rows shown.
    expect(await p.locator('[data-slot="table-pagination"]').textContent()).toContain("1 of 1 row(s) selected.");

    suite.server.script("delete_bank_payments_batch", { error: "Permission denied" }, { times: 1 });
    await p.getByRole("button", { name: "Delete Selected" }).click();
    await p.getByRole("heading", { name: "Delete 3 records?" }).waitFor();
    await p.getByRole("button", { name: "Delete 3" }).click();
    // The refusal's own toast, then a round trip for the bar to have drawn what it does with it.
    await p.locator("[data-sonner-toast]", { hasText: "Permission denied" }).waitFor();
    await answeredSoFar(p);
    expect(suite.server.received({ command: "delete_bank_payments_batch" })).toHaveLength(1);
    expect(suite.server.received({ command: "delete_bank_payments_batch" })[0].params.ids).toEqual(expect.arrayContaining(["12", "11", "10"]));
    expect(await p.locator('[data-slot="batch-delete-bar"]').textContent()).toContain("3 items selected");
    expect((suite.server.recordStore.list("BANK_PAYMENT", YEAR)).length).toBe(12);

    await p.getByRole("button", { name: "Delete Selected" }).click();
    await p.getByRole("button", { name: "Delete 3" }).click();
    await p.locator('[data-slot="batch-delete-bar"]').waitFor({ state: "detached" });
    expect(suite.server.recordStore.list("BANK_PAYMENT", YEAR).map((r) => r.id).sort((a, b) => a - b)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    await p.getByLabel("Search table").fill("");
    expect(await p.locator("tbody tr[data-row-id]").count()).toBeGreaterThan(0);
    expect(await row(p, 12).count()).toBe(0);
  });
});
