// Rows of a table that share one page, one after another: a page costs seconds of processor time
// to open, a new document in it (the row's route) far less.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import type { TestServer } from "./browser";
import { closeSlot, type Slot, type TimingSuite } from "./create-timings";

export interface PageRows<Row> {
  /** The describe block's name. */
  name: string;
  rows: Row[];
  title(row: Row): string;
  /** A server of its own for a new page. */
  server(): Promise<TestServer>;
  /** Puts the page, open as the last row left it, back to where a row starts: false if it could not. */
  tidy(page: Slot): Promise<boolean>;
  /** Runs the row; with `page.p` unset it opens the page (see showRoute). */
  run(page: Slot, row: Row): Promise<void>;
}

/**
 * The rows one after another in one page. A row that failed may have left the page anywhere: the
 * next row starts on a new page (and server).
 */
export function rowsInOnePage<Row>(suite: Pick<TimingSuite, "within">, table: PageRows<Row>) {
  describe.concurrent(table.name, () => {
    let page: Slot | undefined;
    afterAll(() => closeSlot(page));
    const ready = async (): Promise<Slot> => {
      if (page && !page.broken && page.p && (await table.tidy(page).catch(() => false))) return page;
      await closeSlot(page);
      return (page = { server: await table.server(), ends: [], broken: false });
    };
    for (const row of table.rows) {
      it.sequential(table.title(row), { timeout: 120_000 }, async ({ onTestFailed }) => {
        let own: Slot | undefined;
        onTestFailed(() => void (own && (own.broken = true)));
        own = await ready();
        await suite.within(own, () => table.run(own!, row));
      });
    }
  });
}

/**
 * The page on `path`, signed in: opened by `open` the first time, else a new document of the page
 * (what the last row left on it gone), its session resumed from its storage.
 */
export async function showRoute(suite: TimingSuite, page: Slot, path: string, open: () => Promise<Page>): Promise<Page> {
  if (!page.p) return (page.p = await open());
  await page.p.goto(`${suite.site.url}${path}`);
  await signedInAgain(page.p);
  return page.p;
}

/** The page shows its user and its connection is signed in (a loaded machine may take a while). */
async function signedInAgain(p: Page) {
  await p.locator('[data-slot="navbar-user"]').waitFor({ timeout: 60_000 });
  await p.locator('[data-slot="server-connection-indicator"][data-signed-in="true"]').waitFor({ timeout: 60_000 });
}
