// The open row over generated interleavings, in the page: on every record page, for an
// administrator and for a clerk with a clerk's rights, random sequences of clicks, typing, Enter,
// Tab, Escape, another row, the page left and come back to, another administrator's change, and
// the server answering the window's updates at once, late, lost in a drop after storing, or never,
// with drops and outages (tests/support/row-interleavings.ts). After each run, once the link is
// back and everything answered: every value the user last typed in a box is stored, or the page
// says, naming the record and the field, that it is not; nothing stored that no user typed; no
// other user's value replaced without the user told; one press, at most one write. A few fixed
// seeds here; bench/row-model/page.mjs runs the generator for as long as it is given. Sequences
// that once failed stay as rows of FOUND.
import fc from "fast-check";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";

import { openSignedIn } from "../../nav/e2e/session";
import type { TestServer } from "../../support/browser";
import { holdUpdates, moves, otherAdmin, PAGES, play, property, setUsers, type RecordPage, type Who, type Window } from "../../support/row-interleavings";
import { sharedPages } from "../../support/shared-page";

const rows = sharedPages({
  reset: async (server) => {
    setUsers(server);
    holdUpdates(server);
  },
});

const others = new Map<TestServer, ReturnType<typeof otherAdmin>>();
afterAll(() => {
  for (const o of others.values()) o.close();
});

/** The role's one window, on the page's route, shared by every row of the file. */
async function windowOf(who: Who, page: RecordPage): Promise<Window> {
  const p: Page = await rows.page(who, page.route, async () => {
    const opened = await openSignedIn(rows.suite, who, page.route, { width: 1900 });
    // Tall enough for the run's records at the top of the list and the toasts below them.
    await opened.setViewportSize({ width: 1900, height: 1400 });
    return opened;
  });
  const server = rows.suite.server;
  if (!others.has(server)) others.set(server, otherAdmin(server));
  const other = others.get(server)!;
  // Signed in before any outage of the window's link: the other administrator is elsewhere.
  await other.get();
  return { p, server, who, other: () => other.get() };
}

const { click, clickType, type, enter, tab, escape, leave, answer, lose, never } = moves;

const ROLES: Who[] = ["Admin", "Clerk"];

// Sequences the generator found, shrunk: each the page and role it failed on.
const FOUND: { case: string; page: string; who: Who; moves: ReturnType<typeof moves.type>[] }[] = [
  ...ROLES.map((who) => ({
    case: "a save held behind one whose answer was lost with the connection goes out once the read on reconnecting shows that one stored",
    page: "bank receipts",
    who,
    moves: [clickType(1, 0, 3), enter, tab, clickType(1, 1, 2), tab, click(1, 0), enter, click(1, 1), lose],
  })),
  ...PAGES.map((page) => ({
    case: "the row left with its save out and opened again: that save's answer is the user's own, and the save typed since goes out",
    page: page.name,
    who: "Admin" as Who,
    moves: [clickType(0, 0, 2), click(1, 0), click(0, 0), type(1), tab, answer],
  })),
  {
    case: "the page left with a save out, the record opened again and typed in: the user's own earlier save is not another user's change",
    page: "bank payments",
    who: "Clerk",
    moves: [clickType(1, 1, 0), enter, escape("Keep Editing"), type(2), leave, clickType(0, 1, 2), click(1, 1), click(0, 1), clickType(0, 1, 1), tab, tab],
  },
  {
    case: "a save held behind an update stored but never answered on a live connection goes out once its push shows that one stored",
    page: "bank receipts",
    who: "Clerk",
    moves: [clickType(0, 1, 0), clickType(0, 0, 0), tab, never],
  },
  {
    case: "a save sent before another user's change but stored after it: the page tells the user it landed over theirs",
    page: "bank daily deposits",
    who: "Clerk",
    moves: [clickType(0, 0, 0), type(0), leave, moves.late, lose, never, moves.push(0, 0, 1)],
  },
  ...ROLES.map((who) => ({
    case: "a save not sent while the connection is down, its row then closed: another user's change made meanwhile, which no push brought, keeps it with the note",
    page: "bank payments",
    who,
    moves: [clickType(0, 0, 0), moves.drop, moves.push(0, 0, 1), leave],
  })),
  ...ROLES.map((who) => ({
    case: "Discard while the save's answer is unknown after a drop: what is typed in the record's next row is saved",
    page: "bank receipts",
    who,
    moves: [clickType(1, 1, 2), tab, moves.drop, click(1, 1), escape("Discard"), clickType(1, 0, 1), click(0, 1)],
  })),
  ...ROLES.map((who) => ({
    // The first Escape in a deposit's amount sets it to 0, the user's way of emptying it: a value
    // the user set, which the page, left, must name as not saved.
    case: "a deposit's amount set to 0 by the first Escape, then the page left: not saved, and the record and field named",
    page: "bank daily deposits",
    who,
    moves: [click(0, 0), escape("Discard"), leave],
  })),
  ...ROLES.map((who) => ({
    case: "a save left unknown by an outage, then another user's change of its field, then the save stored over it: the page says another user changed it",
    page: "bank receipts",
    who,
    moves: [clickType(1, 1, 3), leave, moves.outage(3000), type(3), leave, moves.push(1, 1, 0)],
  })),
];

// Each page and role has its seed; few short runs in CI.
const SEED = Number(process.env.ROW_INTERLEAVINGS_SEED ?? 7810);
const RUNS = Number(process.env.ROW_INTERLEAVINGS_RUNS ?? 2);
const MAX_COMMANDS = Number(process.env.ROW_INTERLEAVINGS_COMMANDS ?? 8);
const SECONDS = Number(process.env.ROW_INTERLEAVINGS_SECONDS ?? 0);

describe("the open row over generated interleavings, in the page", () => {
  it.each(FOUND.map((f) => [`${f.case} (${f.who} on ${f.page})`, f] as const))("%s", { timeout: 120_000 }, async (_name, { page, who, moves }) => {
    const on = PAGES.find((x) => x.name === page)!;
    expect(await play(await windowOf(who, on), on, moves)).toEqual([]);
  });

  for (const [r, who] of ROLES.entries()) {
    for (const [i, page] of PAGES.entries()) {
      it(`${who === "Admin" ? "an administrator" : "a clerk"} on ${page.name}`, { timeout: 180_000 }, async () => {
        const w = await windowOf(who, page);
        await fc.assert(property(w, page, MAX_COMMANDS), { seed: SEED + 10 * r + i, numRuns: RUNS, endOnFailure: process.env.ROW_INTERLEAVINGS_SHRINK === "0" });
      });

      // The bench script's long run: fresh seeds for as long as it is given, split among the pages and roles.
      it.runIf(SECONDS > 0)(`${who} on ${page.name}, for as long as it is run`, { timeout: (SECONDS + 300) * 1000 }, async () => {
        const w = await windowOf(who, page);
        const share = (SECONDS * 1000) / (ROLES.length * PAGES.length);
        await fc.assert(property(w, page, 14), { numRuns: Number.MAX_SAFE_INTEGER, interruptAfterTimeLimit: share, markInterruptAsFailure: false });
      });
    }
  }
});
