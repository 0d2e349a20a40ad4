// @vitest-environment node
// Files dropped on the attach dialog at each view density: the window reports where the pointer
// is on the screen, and the tile shown there must take the file, however the page is zoomed.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { pictureBytes } from "./fixtures";
import { docsSuite } from "./suite";

const s = docsSuite();
const SLOW = 120_000;

const tile = (page: Page, type: string) => page.locator(`[data-testid="doc-tile"][data-doc-type="${type}"]`);
const pageCounts = (page: Page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll<HTMLElement>('[data-testid="doc-tile"]')].map((t) => [t.dataset.docType, t.querySelector('[data-testid="page-count"]')?.textContent ?? ""]),
    ),
  );

describe("drops at each view density", () => {
  it.each([
    // Receipts have six tiles in three columns, so a point read at the wrong scale falls on another tile or none.
    ["compact", "TT_COPY", "OTHERS"],
    ["normal", "TT_COPY", "OTHERS"],
    ["comfortable", "TT_COPY", "OTHERS"],
  ])("%s: a file lands on the tile under the pointer; a drop beside every tile only warns", async (density, first, last) => {
    await s.page.evaluate((d) => (window as any).velk.setViewDensity(d), density);
    await s.page.evaluate(() => (window as any).velk.mount("AttachDocumentsDialog", { open: true, mainType: "BANK_RECEIPT", recordData: {} }));
    await tile(s.page, last).waitFor();
    const png = [...(await pictureBytes(s.page, 20, 20))];
    await s.page.evaluate((png) => Object.assign((window as any).__files, { "/home/u/scan.png": png }), png);
    const emit = (event: string, payload: unknown) => s.page.evaluate(([e, p]) => (window as any).__emit(e, p), [event, payload] as const);
    // Where the screen shows a point: what the native layer reports.
    const dropAt = async (at: { x: number; y: number }) => {
      await emit("velk://drag-over", { position: at });
      await emit("velk://drag-drop", { paths: ["/home/u/scan.png"], position: at });
    };

    for (const type of [first, last]) {
      const box = (await tile(s.page, type).boundingBox())!;
      // Near the far corner, where a misread scale leaves the tile soonest.
      await dropAt({ x: box.x + box.width - 6, y: box.y + box.height - 6 });
      await expect.poll(() => tile(s.page, type).getByTestId("page-count").textContent()).toBe("1 PAGE");
    }
    const filled = await pageCounts(s.page);
    expect(Object.entries(filled).filter(([, n]) => n !== "")).toEqual([
      [first, "1 PAGE"],
      [last, "1 PAGE"],
    ]);

    const title = (await s.page.getByText("Attach Documents").boundingBox())!;
    await dropAt({ x: title.x + title.width / 2, y: title.y + title.height / 2 });
    await s.page.getByText("Hover over a document tile before dropping the file").waitFor();
    expect(await pageCounts(s.page)).toEqual(filled);
  }, SLOW);
});
