// Rows of a file that share a signed-in page: a signed-in page costs seconds of processor time to
// open, so rows whose set-up is the same run one after another in one page on one test server,
// both taken back to a row's start in between. A row that failed may have left either anywhere:
// the next row gets a new server and new pages.
import { AsyncLocalStorage } from "node:async_hooks";
import type { Page } from "playwright-core";
import { afterAll, beforeEach } from "vitest";

import { browserSuite, newPage, noticesRead, pathAndQuery, startServer, suiteOn, type BrowserSuite, type Closable, type TestServer } from "./browser";
import { closeToasts } from "./create-timings";

/** The file's server and the pages its rows share, by name; `broken` once a row failed with them. */
interface Slot {
  server: TestServer;
  pages: Map<string, Page>;
  ends: Closable[];
  broken: boolean;
}

export interface SharedPages {
  /** The file's browser and site, and the server of the running row (reset before each row). */
  suite: BrowserSuite;
  /**
   * The page `name` of the file, taken back to its start (`route`, no dialog, no toast, signed in),
   * or opened by `open`. `tidy` undoes what the page's rows leave beyond that. A row that opens a
   * page of its own does so with `suite.open` as before: it is closed after the row, and the
   * shared pages are closed before it (opened again when a row next asks).
   */
  page(name: string, route: string, open: () => Promise<Page>, tidy?: (p: Page) => Promise<void>): Promise<Page>;
}

/**
 * Rows that share pages, on a seeded server whose waiting notices are read; `reset` puts back what
 * the rows change on the server beyond what its "reset" control does.
 */
export function sharedPages({ reset }: { reset?: (server: TestServer) => Promise<unknown> } = {}): SharedPages {
  const base = browserSuite();
  const opening = new AsyncLocalStorage<Slot>();
  let slot: Slot | undefined;
  const suite = suiteOn(
    base,
    () => {
      if (!slot) throw new Error("the test server is not started");
      return slot.server;
    },
    async (double, options) => {
      const into = opening.getStore();
      if (!into) {
        // Kept open, the shared pages would hold the browser's reusable context and run their
        // timers beside the row's own page: they are opened again when a row next asks.
        if (slot) await closePages(slot);
        return base.open(double, options);
      }
      const { page, end } = await newPage(base.browser, double, options);
      into.ends.push(end);
      return page;
    },
  );

  const closePages = async (of: Slot) => {
    of.pages.clear();
    for (const end of of.ends.splice(0)) await end.close().catch(() => {});
  };
  const close = async () => {
    const old = slot;
    slot = undefined;
    if (!old) return;
    await closePages(old);
    await old.server.close();
  };
  afterAll(close);

  // The server back to a row's start, a new one (and new pages) after a failed row.
  const begin = async (): Promise<Slot> => {
    if (slot && !slot.broken) {
      try {
        await slot.server.control("reset");
        await reset?.(slot.server);
      } catch {
        slot.broken = true;
      }
    }
    if (!slot || slot.broken) {
      await close();
      slot = { server: noticesRead(await startServer({ seed: true })), pages: new Map(), ends: [], broken: false };
      await reset?.(slot.server);
    }
    return slot;
  };
  beforeEach(async ({ onTestFailed }) => {
    await begin();
    onTestFailed(() => void (slot && (slot.broken = true)));
  });

  return {
    suite,
    async page(name, route, open, tidy) {
      let own = slot ?? (await begin());
      const kept = own.pages.get(name);
      if (kept && (await backToStart(kept, route, tidy))) return kept;
      if (kept) {
        // Left where it cannot be taken back from: the server and every page start again.
        own.broken = true;
        own = await begin();
      }
      const page = await opening.run(own, open);
      own.pages.set(name, page);
      return page;
    },
  };
}

// Takes a shared page back to its rows' start: no dialog or menu open, no toast, signed in, on
// `route`. Answers whether it could.
async function backToStart(p: Page, route: string, tidy?: (p: Page) => Promise<void>): Promise<boolean> {
  try {
    for (let i = 0; i < 3 && (await p.locator("[role=dialog], [role=listbox], [role=menu]").count()) > 0; i++) await p.keyboard.press("Escape");
    if ((await p.locator("[role=dialog], [role=listbox], [role=menu]").count()) > 0) return false;
    await tidy?.(p);
    await p.locator('[data-slot="server-connection-indicator"][data-signed-in="true"]').waitFor({ timeout: 5_000 });
    if (pathAndQuery(p) !== route) {
      await p.locator(`a[href="${route}"]`).first().click();
      await p.waitForURL((u) => u.pathname + u.search === route, { timeout: 5_000 });
    }
    // Keys go to the page, not to a link the way back went through; the pointer rests off the
    // bar and the toasts, so that nothing the last row pointed at stays hovered.
    await p.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    const size = p.viewportSize();
    if (size) await p.mouse.move(size.width / 2, size.height - 2);
    return await closeToasts(p);
  } catch {
    return false;
  }
}
