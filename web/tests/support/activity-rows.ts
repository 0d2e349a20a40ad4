// Rows of a page table that run one after another in one signed-in page on one test server: a
// page costs seconds of processor time to open, tidying it for the next row a fraction of one.
// Between rows the server's steering is reset (scripts, log, modes) and the page tidied (no
// dialog, sheet or toast left, still signed in); a row that failed hands the next a new server
// and page.
import type { Page } from "playwright-core";
import { afterAll, onTestFailed } from "vitest";

import type { TestServer } from "./browser";
import { closeSlot, tidy, type Slot, type TimingSuite } from "./create-timings";

export interface PageRows {
  /** Runs a row's body on the table's page, with the table's server as the suite's. */
  run(body: (p: Page) => Promise<void>): Promise<void>;
}

/** Rows sharing the page `open` makes (inside the table, so on `server`'s server). */
export function pageRows(suite: TimingSuite, { server, open }: { server: () => Promise<TestServer>; open: () => Promise<Page> }): PageRows {
  let slot: Slot | undefined;
  afterAll(() => closeSlot(slot));
  const ready = async (): Promise<Slot> => {
    if (slot?.p && !slot.broken && (await closeOverlays(slot.p)) && (await tidy(slot))) return slot;
    await closeSlot(slot);
    const fresh: Slot = (slot = { server: await server(), ends: [], broken: false });
    fresh.p = await suite.within(fresh, open);
    return fresh;
  };
  return {
    async run(body) {
      // A row that failed may have left the page anywhere: the next row starts on a new one.
      onTestFailed(() => void (slot && (slot.broken = true)));
      const own = await ready();
      await suite.within(own, () => body(own.p!));
    },
  };
}

// Closes what a row left open (a sheet, a dialog, a popover): Escape, as the user would. Answers
// whether none is left.
async function closeOverlays(p: Page): Promise<boolean> {
  const open = p.locator('[role="dialog"]');
  await p.mouse.move(0, 0);
  for (let i = 0; i < 4; i++) {
    if ((await open.count()) === 0) return true;
    await p.keyboard.press("Escape");
    await open.first().waitFor({ state: "detached", timeout: 2_000 }).catch(() => {});
  }
  return (await open.count()) === 0;
}

/** Takes the page to `path` by a link on it, as the user would, else by loading it. */
export async function goTo(p: Page, siteUrl: string, path: string): Promise<Page> {
  if (new URL(p.url()).pathname === path) return p;
  const link = p.locator(`a[href="${path}"]`).first();
  if (await link.isVisible()) await link.click();
  else await p.goto(`${siteUrl}${path}`);
  await p.waitForURL((u) => u.pathname === path);
  return p;
}
