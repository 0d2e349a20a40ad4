// What a user is told when an Undo or Redo was not sent as its change is no longer the latest:
// who changed what since, and, for a press that acts on many records (a batch, the last action),
// which record, as the view they pressed in does not show it.
import { describe, expect, it } from "vitest";

import { staleText, UNDO_PLACES, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";

const since = {
  entityType: "BANK_PAYMENT",
  entityId: "p-7",
  entry: { id: 41, entityType: "BANK_PAYMENT", entityId: "p-7", action: "UPDATE", changedBy: "Ben", diff: { amount: { old: 1, new: 2 } }, snapshot: { favoredTo: "Dubai Electricity" } },
};

const ROWS = (Object.keys(UNDO_PLACES) as UndoPlace[]).flatMap((place) =>
  (UNDO_PLACES[place].offers as readonly UndoKind[]).map((which) => ({ place, which, named: ["batch", "last action"].includes(UNDO_PLACES[place].acts) })),
);

describe("a press not sent as its change is no longer the latest", () => {
  it.each(ROWS)("$which from the $place says who changed what since (the record named: $named)", ({ place, which, named }) => {
    const text = staleText(which, place, since as never);
    expect(text.startsWith(staleText(which, place))).toBe(true);
    expect(text).toContain("Since then Ben changed Amount");
    expect(text.includes("(Payment Dubai Electricity)")).toBe(named);
  });

  // A user with a few columns is told of the columns they may see, and the record is not named by a
  // party they may not see.
  it.each([
    { case: "a hidden column changed with a shown one", diff: { amount: { old: 1, new: 2 }, favoredTo: { old: "a", new: "b" } }, says: "Since then Ben changed Amount (Payment 12).", never: ["Favored To", "Hidden Party"] },
    { case: "only a hidden column changed", diff: { favoredTo: { old: "a", new: "b" } }, says: "Since then Ben changed it (Payment 12).", never: ["Favored To", "Hidden Party"] },
  ])("names only the columns the user may see: $case", ({ diff, says, never }) => {
    const hidden = { ...since, entry: { ...since.entry, diff, snapshot: { favoredTo: "Hidden Party", slNo: "12" } } };
    const text = staleText("undo", "batch row", hidden as never, new Set(["amount", "slNo"]));
    expect(text).toContain(says);
    for (const word of never) expect(text).not.toContain(word);
  });

  it("names a record without a label by the start of its id", () => {
    const bare = { ...since, entry: { ...since.entry, snapshot: null } };
    expect(staleText("undo", "Ctrl+Z", bare as never)).toContain("Since then Ben changed Amount (Payment p-7).");
  });
});
