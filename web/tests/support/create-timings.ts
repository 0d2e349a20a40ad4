// The timings a create's answer can have, as one table for every record page: answered, late
// past the page's 30 s wait, lost with the record stored, lost without it, another user's
// identical record stored meanwhile, and the row closed meanwhile. Each ends with exactly the
// records the user made, counted on the server, and each of them listed on the page.
import type { Page } from "playwright-core";
import { it } from "vitest";

import { openSignedIn, receivedSoFar, toast } from "../nav/e2e/session";
import { expect, type BrowserSuite } from "./browser";

type Rec = Record<string, unknown>;

export interface CreatePath {
  kind: "BANK_PAYMENT" | "BANK_RECEIPT" | "BANK_DEPOSIT";
  /** e.g. "create_bank_payment" */
  command: string;
  route: string;
  year: number;
  storage?: Record<string, string>;
  /** Opens the add row and fills it with values marked by `tag`; focus stays in a box where Enter saves. */
  fill(p: Page, tag: number): Promise<void>;
  /** Whether a stored record holds the values filled with `tag`. */
  isTagged(r: Rec, tag: number): boolean;
  /** Shown another user's identical record, the user keeps it (when theirs could not be stored
   *  beside it, a PV no. being unique) or creates their own anyway. */
  onMatch: "Keep it" | "Create anyway";
  /** How the user closes the row: Escape then Discard, or the row's own cancel button. */
  closeBy?: "Escape" | "Cancel (Esc)";
}

export const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');

interface Run {
  p: Page;
  path: CreatePath;
  suite: BrowserSuite;
  tag: number;
  /** Runs the server's own create handler for a request, as if it came in. */
  realCreate(ctx: unknown): unknown;
  /** New page connections are refused until `reopen` (a reconnection waits for the test). */
  holdReconnect(): void;
  reopen(): void;
}

interface Timing {
  timing: string;
  clock?: boolean;
  /** Drives the page; answers what the user ends up having made: their records, others' records, creates sent. */
  drive(run: Run): Promise<{ mine: number; others: number; creates: number }>;
}

const NO_ANSWER_YET = "The server has not answered yet";

// The page's connection ends; the record is stored (or not) after that, so neither its answer
// nor its push reaches the page.
const dropThen = (store: boolean, run: Run) => ({
  fn: async (ctx: { conn: { ws: { terminate(): void } } }) => {
    ctx.conn.ws.terminate();
    if (store) await run.realCreate(ctx);
    return null;
  },
});

async function enterTwiceWhileLost(run: Run, stored: boolean) {
  const { p, path, suite } = run;
  run.holdReconnect();
  suite.server.script(path.command, dropThen(stored, run), { times: 1 });
  await path.fill(p, run.tag);
  await p.keyboard.press("Enter");
  await toast(p, "Connection closed").waitFor();
  // Saving again before the list has told sends nothing.
  await p.keyboard.press("Enter");
  run.reopen();
}

export const TIMINGS: Timing[] = [
  {
    timing: "answered",
    drive: async ({ p, path, tag }) => {
      await path.fill(p, tag);
      await p.keyboard.press("Enter");
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "late past the page's 30 s wait: the row waits, Enter sends nothing, the late answer settles it",
    clock: true,
    drive: async ({ p, path, suite, tag, realCreate }) => {
      let answer!: () => void;
      const answered = new Promise<void>((r) => (answer = r));
      suite.server.script(path.command, { fn: async (ctx: unknown) => (await answered, realCreate(ctx)) }, { times: 1 });
      await path.fill(p, tag);
      await p.keyboard.press("Enter");
      await suite.server.waitForCommand(path.command);
      await p.clock.runFor(30_500);
      await toast(p, NO_ANSWER_YET).waitFor();
      expect(await inlineRow(p).count()).toBe(1);
      await p.keyboard.press("Enter");
      await p.getByRole("button", { name: "Save (Enter)" }).click();
      await receivedSoFar(suite.server);
      expect(suite.server.received({ command: path.command })).toHaveLength(1);
      answer();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      await toast(p, NO_ANSWER_YET).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "lost with the record stored: the list read again holds it, and the row takes it",
    drive: async (run) => {
      await enterTwiceWhileLost(run, true);
      await toast(run.p, "It was stored before the connection dropped.").waitFor();
      await inlineRow(run.p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "lost without it: the row says so and the next save creates it",
    drive: async (run) => {
      await enterTwiceWhileLost(run, false);
      await toast(run.p, "Not stored").waitFor();
      expect(run.suite.server.received({ command: run.path.command })).toHaveLength(1);
      await run.p.getByRole("button", { name: "Save (Enter)" }).click();
      await toast(run.p, "Created").waitFor();
      await inlineRow(run.p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 2 };
    },
  },
  {
    timing: "another user's identical record stored meanwhile: shown, never taken as the row's own",
    drive: async (run) => {
      const { p, path, suite } = run;
      run.holdReconnect();
      suite.server.script(path.command, dropThen(false, run), { times: 1 });
      await path.fill(p, run.tag);
      await p.keyboard.press("Enter");
      const [sent] = await suite.server.waitForCommand(path.command);
      // The clerk's row had the same next serial number and was given the same values; the
      // clerk's window stores it as the server does any create (logged and pushed).
      const { id: _rowsOwn, ...same } = sent.params.request as Rec;
      const clerk = [...suite.server.users.values()].find((u) => u.name === "Clerk");
      await run.realCreate({ server: suite.server, conn: { id: 0, user: clerk }, id: "clerk-1", command: path.command, params: { request: same, client_id: "clerk-window" } });
      await toast(p, "Connection closed").waitFor();
      run.reopen();
      const dialog = p.getByRole("dialog").filter({ hasText: "A matching record exists" });
      await dialog.waitFor();
      expect(await dialog.textContent()).toContain("stored by Clerk");
      expect(await inlineRow(p).count()).toBe(1);
      await dialog.getByRole("button", { name: path.onMatch }).click();
      if (path.onMatch === "Keep it") {
        await inlineRow(p).waitFor({ state: "detached" });
        return { mine: 0, others: 1, creates: 1 };
      }
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 1, creates: 2 };
    },
  },
  {
    timing: "the row closed meanwhile: the page still reads its list, and the stored record is listed",
    drive: async (run) => {
      const { p, path, suite } = run;
      run.holdReconnect();
      suite.server.script(path.command, dropThen(true, run), { times: 1 });
      await path.fill(p, run.tag);
      await p.keyboard.press("Enter");
      await toast(p, "Connection closed").waitFor();
      if (path.closeBy === "Cancel (Esc)") await inlineRow(p).getByRole("button", { name: "Cancel (Esc)" }).click();
      else {
        await inlineRow(p).locator('input[data-field="amount"]').press("Escape");
        await p.getByRole("dialog").filter({ hasText: "Unsaved Changes" }).getByRole("button", { name: "Discard" }).click();
      }
      await inlineRow(p).waitFor({ state: "detached" });
      run.reopen();
      // Its answer and push were lost: only the list read again brings it.
      const stored = async () => ((await suite.server.control("records", { kind: path.kind, year: path.year })) as Rec[]).find((r) => path.isTagged(r, run.tag));
      const record = await stored();
      expect(record).toBeDefined();
      await p.locator(`tbody tr[data-row-id="${String(record!.id)}"]`).waitFor();
      await toast(p, "A record you entered was stored").waitFor();
      return { mine: 1, others: 0, creates: 1 };
    },
  },
];

/** The table of answer timings for one create path. */
export function createTimingTable(suite: BrowserSuite, path: CreatePath) {
  it.concurrent.each(TIMINGS.map((t, i) => ({ ...t, tag: i + 1 })))("$timing", { retry: 0, timeout: 120_000 }, async ({ clock, drive, tag }) => {
    const p = await openSignedIn(suite, "Admin", path.route, { width: 1600, timezoneId: "America/New_York", storage: path.storage, clock });
    await p.getByRole("button", { name: "Add Record" }).waitFor();
    const real = suite.server.commands.get(path.command)!.handler as (ctx: unknown) => unknown;
    const run: Run = {
      p,
      path,
      suite,
      tag,
      realCreate: (ctx) => real(ctx),
      holdReconnect: () => void suite.server.control("upgrade", { mode: "refuse" }),
      reopen: () => void suite.server.control("upgrade", { mode: "accept" }),
    };
    const want = await drive(run);

    const records = (await suite.server.control("records", { kind: path.kind, year: path.year })) as Rec[];
    const tagged = records.filter((r) => path.isTagged(r, tag));
    expect(tagged.filter((r) => r.createdBy === "Admin")).toHaveLength(want.mine);
    expect(tagged.filter((r) => r.createdBy !== "Admin")).toHaveLength(want.others);
    expect(suite.server.received({ command: path.command })).toHaveLength(want.creates);
    // Every one of them is listed on the page.
    for (const r of tagged) await expect.poll(() => p.locator(`tbody tr[data-row-id="${String(r.id)}"]`).count()).toBe(1);
  });
}
