// Rows of an administration table that run one after another on windows kept from row to row: a
// window of its own for every row costs a context, a renderer and a sign-in; a kept one only loads
// the row's page again.
// Each group of rows has a test server of its own; every row starts with the server's steering
// reset (scripts, log, lost pushes) and takes each window it uses to the row's own page, loaded
// anew (or, for forms that read all they show as they mount, left for the dashboard and reached by
// the app's router, which costs far less), so no dialog, toast or form state is left from the row
// before. A row that failed hands the next one a new server and new windows.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { openSignedIn, receivedSoFar } from "../../nav/e2e/session";
import { noticesRead, startServer } from "../../support/browser";
import { closeToasts, timingSuite, type TimingSuite } from "../../support/create-timings";

type Slot = Parameters<TimingSuite["within"]>[0];
interface Group extends Slot {
  /** The group's windows, by who is signed in and which of their windows in a row it is. */
  windows: Map<string, Page>;
}

/** How a row opens a window: signed in as `who` (a user of the group's server) on `path`. */
export type OpenWindow = (who: string, path: string) => Promise<Page>;

export type KeptSuite = TimingSuite;

/** The file's browser and site, and the server of the group whose row is running. */
export const keptSuite = (): KeptSuite => timingSuite();

async function routeTo(p: Page, path: string) {
  await p.evaluate((to) => (window as unknown as { next: { router: { push(href: string): void } } }).next.router.push(to), path);
  await p.waitForURL((u) => u.pathname === path);
}

async function closeGroup(g: Group | undefined) {
  if (!g) return;
  for (const end of g.ends.splice(0)) await end.close().catch(() => {});
  await g.server.close();
}

/**
 * The rows as one group: run in order, beside other groups, on one server and the windows the
 * rows open through `open`. `title` names each row: as `it.each` would ("$name"), or as it answers.
 */
export function keptGroup<R>(
  suite: KeptSuite,
  name: string,
  rows: R[],
  title: string | ((row: R) => string),
  run: (row: R, open: OpenWindow) => Promise<void>,
  {
    timeout = 120_000,
    width,
    inApp = false,
  }: {
    timeout?: number;
    width?: number;
    /** Windows go to the row's page by the app's own router, off to the dashboard (toasts closed)
     *  before the row starts, instead of loading it anew: for forms that read all they show as
     *  they mount. */
    inApp?: boolean;
  } = {},
) {
  describe.concurrent(name, () => {
    let group: Group | undefined;
    afterAll(() => closeGroup(group));
    const ready = async (): Promise<Group> => {
      if (group && !group.broken) {
        let tidy = true;
        if (inApp) {
          for (const p of group.windows.values()) tidy = (await routeTo(p, "/dashboard").then(() => closeToasts(p), () => false)) && tidy;
          // What the pages sent on the way is in before the log is cleared.
          await suite.within(group, () => receivedSoFar(group!.server));
        }
        await group.server.control("reset");
        if (tidy) return group;
      }
      await closeGroup(group);
      group = { server: noticesRead(await startServer({ seed: true })), ends: [], broken: false, windows: new Map() };
      return group;
    };
    for (const row of rows) {
      it.sequential.for([row])(typeof title === "string" ? title : title(row), { timeout }, async (_, { onTestFailed }) => {
        let own: Group | undefined;
        onTestFailed(() => void (own && (own.broken = true)));
        own = await ready();
        const g = own;
        const opened = new Map<string, number>();
        const open: OpenWindow = async (who, path) => {
          const nth = (opened.get(who) ?? 0) + 1;
          opened.set(who, nth);
          const key = `${who} ${nth}`;
          const kept = g.windows.get(key);
          if (!kept) {
            const p = await openSignedIn(suite, who as Parameters<typeof openSignedIn>[1], path, { width });
            g.windows.set(key, p);
            return p;
          }
          if (inApp) await routeTo(kept, path);
          else await kept.goto(`${suite.site.url}${path}`);
          await kept.locator('[data-slot="navbar-user"]', { hasText: who }).waitFor();
          return kept;
        };
        await suite.within(g, () => run(row, open));
      });
    }
  });
}
