// Which views read the server's state again, generated from every writing command: each one's
// unknown outcome, once settled, is read again by every view that shows it, or it is named as
// shown in none with the reason. A command added later fails here until it is placed.
import { afterEach, describe, expect, it, vi } from "vitest";

// What an undo or redo acts on is the write path's own check, tested with the server in the lib's
// tests; here it passes, so that the command goes out and its answer can be lost.
vi.mock("@/lib/api/undo-precondition", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/lib/api/undo-precondition")>();
  return { ...actual, checkUndo: async (command: string) => ({ which: command.startsWith("undo") ? "undo" : "redo", acted: [], before: new Map() }) };
});

import { SHOWN_IN_NO_VIEW, VIEWS_SHOWING_SERVER_STATE, WRITES_SHOWN, readAgainWhile, viewsShowing, type ViewShowingServerState } from "@/lib/writes/read-again";
import { COMMAND_ACCESS } from "@/lib/api/command-access";
import type { CommandName } from "@/lib/api/commands";
import { runWrite, settleWrite, type WriteSettlement, type WriteUnknownError } from "@/lib/api/write";
import { EVENTS } from "@/lib/constants";
import { WRITE_COMMANDS } from "@/lib/use-write-settled";
import { UnansweredError } from "@/lib/ws/requests";

describe("every write is shown by a view or named as shown in none", () => {
  it.each(WRITE_COMMANDS.map((command) => ({ command })))("$command", ({ command }) => {
    const views = viewsShowing(command);
    const reason = SHOWN_IN_NO_VIEW[command];
    expect(views.length > 0 || reason !== undefined, "a view that shows it, or why none does").toBe(true);
    expect(views.length > 0 && reason !== undefined, "shown, and named as shown nowhere").toBe(false);
  });

  it("lists only commands that write", () => {
    const listed = [...VIEWS_SHOWING_SERVER_STATE.flatMap((v) => WRITES_SHOWN[v]), ...(Object.keys(SHOWN_IN_NO_VIEW) as CommandName[])];
    expect(listed.filter((c) => COMMAND_ACCESS[c] !== "write")).toEqual([]);
  });
});

// An unknown write of `command`, as the path leaves one whose answer did not come.
async function unknownWrite(command: CommandName): Promise<WriteUnknownError> {
  const lost = new UnansweredError("the connection dropped");
  try {
    await runWrite(command, {} as never, () => Promise.reject(lost), { key: `read-again-test:${command}` });
  } catch (err) {
    return err as WriteUnknownError;
  }
  throw new Error(`${command} was answered`);
}

const offs: Array<() => void> = [];
afterEach(() => offs.splice(0).forEach((off) => off()));

function watch(view: ViewShowingServerState): { reads: string[] } {
  const seen = { reads: [] as string[] };
  offs.push(readAgainWhile(view, () => () => void seen.reads.push(view)));
  return seen;
}

const ENDINGS: Array<{ ending: string; settlement: WriteSettlement; reads: boolean }> = [
  { ending: "done", settlement: { kind: "done", result: null }, reads: true },
  { ending: "not there once the server could be done", settlement: { kind: "absent" }, reads: true },
  { ending: "refused late", settlement: { kind: "refused", error: new Error("no") }, reads: true },
  { ending: "sent again at the user's word", settlement: { kind: "released" }, reads: false },
];

describe("a view reads again when a write it shows is settled, whichever page sent it", () => {
  const pairs = VIEWS_SHOWING_SERVER_STATE.flatMap((view) => WRITES_SHOWN[view].map((command) => ({ view, command })));
  it.each(pairs)("$view: $command", async ({ view, command }) => {
    for (const { ending, settlement, reads } of ENDINGS) {
      const seen = watch(view);
      const err = await unknownWrite(command);
      expect(seen.reads, `${ending}: nothing read while it is unknown`).toEqual([]);
      settleWrite(err.key, settlement);
      expect(seen.reads, ending).toEqual(reads ? [view] : []);
      offs.splice(0).forEach((off) => off());
    }
  });

  it.each(VIEWS_SHOWING_SERVER_STATE.map((view) => ({ view })))("$view reads nothing for a write it does not show, and reads after a reconnection", async ({ view }) => {
    const other = WRITE_COMMANDS.find((c) => !WRITES_SHOWN[view].includes(c));
    const seen = watch(view);
    if (other) {
      settleWrite((await unknownWrite(other)).key, { kind: "done", result: null });
      expect(seen.reads).toEqual([]);
    }
    window.dispatchEvent(new Event(EVENTS.WS_RECONNECTED));
    expect(seen.reads).toEqual([view]);
  });

  it("reads nothing once the view is gone", async () => {
    const seen = watch("users");
    offs.splice(0).forEach((off) => off());
    settleWrite((await unknownWrite("create_user")).key, { kind: "done", result: null });
    window.dispatchEvent(new Event(EVENTS.WS_RECONNECTED));
    expect(seen.reads).toEqual([]);
  });
});
