import { describe, expect, it } from "vitest";

import { ageText, badgeCount, groupEntries, groupText, mergeLive, readEntries, recordLabel, type ActivityEntry } from "@/lib/activity/entries";
import { canUndoEntry, lastActionText } from "@/lib/activity/labels";

let seq = 0;
const entry = (over: Partial<ActivityEntry> = {}): ActivityEntry => ({
  id: ++seq,
  entityType: "BANK_PAYMENT",
  entityId: String(seq),
  action: "UPDATE",
  diff: null,
  batchId: null,
  createdAt: "2026-03-14T10:00:00.000Z",
  snapshot: null,
  changedBy: "Admin",
  isUndone: false,
  ...over,
});

describe("reading entries", () => {
  it("skips a malformed entry and keeps the rest", () => {
    const list = readEntries([
      { id: 1, entityType: "BANK_PAYMENT", entityId: 5, action: "CREATE", diff: "not an object" },
      null,
      "text",
      { id: 2, entityType: "BANK_PAYMENT" },
      { id: 3, entityType: 7, entityId: 1, action: "UPDATE" },
      { id: 4, entityType: "BANK_RECEIPT", entityId: "9", action: "DELETE", batchId: "", isUndone: "yes" },
    ]);
    expect(list.map((e) => e.id)).toEqual([1, 4]);
    expect(list[0]).toMatchObject({ entityId: "5", diff: null });
    expect(list[1]).toMatchObject({ batchId: null, isUndone: false });
    expect(readEntries({ logs: [] })).toEqual([]);
  });

  it.each([
    [7, "7"],
    ["u-7", "u-7"],
    ["", null],
    [undefined, null],
    [{ id: 7 }, null],
  ])("reads the user id %o as %o", (userId, read) => {
    expect(readEntries([{ id: 1, entityType: "BANK_PAYMENT", entityId: 5, action: "UPDATE", changedBy: "Clerk", userId }])[0].userId).toBe(read);
  });
});

describe("grouping", () => {
  it("three deletes of one batch make one group; a batch with one listed entry stays a row", () => {
    const b = [1, 2, 3].map(() => entry({ action: "DELETE", batchId: "b1" }));
    const lone = entry({ action: "DELETE", batchId: "b2" });
    const items = groupEntries([entry(), ...b, lone]);
    expect(items.map((i) => i.type)).toEqual(["entry", "group", "entry"]);
    const g = items[1].type === "group" ? items[1].group : null;
    expect(g?.logs).toHaveLength(3);
    expect(groupText(g!)).toBe("deleted 3 Payments");
  });

  it("updates of a batch are never grouped", () => {
    expect(groupEntries([entry({ batchId: "b" }), entry({ batchId: "b" })]).every((i) => i.type === "entry")).toBe(true);
  });

  it.each([
    ["an import", { action: "CREATE", entityType: "BANK_STATEMENT" }, 12, "imported 12 statement lines"],
    ["a reconciliation", { action: "RECONCILE" }, 2, "reconciled 2 entries"],
    ["a create", { action: "CREATE", entityType: "BANK_RECEIPT" }, 1, "created 1 Receipt"],
  ])("the text of %s", (_name, over, n, want) => {
    const logs = Array.from({ length: n }, () => entry(over));
    expect(groupText({ batchId: "x", action: over.action, logs, createdAt: "", entityType: logs[0].entityType, changedBy: null })).toBe(want);
  });
});

describe("the count of a batch row", () => {
  const creates = (n: number, batchId = "b") => Array.from({ length: n }, () => entry({ action: "CREATE", batchId }));
  const other = () => entry({ action: "UPDATE" });
  // The feed lists a first page of 30; the batch goes on past it (or past a live answer that did not reach the listed entries).
  it.each([
    { case: "a batch between other entries", list: () => [other(), ...creates(3), other()], more: true, want: "created 3 Payments" },
    { case: "a batch at the end of a list that has no more", list: () => [other(), ...creates(29)], more: false, want: "created 29 Payments" },
    { case: "a batch cut off by the end of the page", list: () => [other(), ...creates(29)], more: true, want: "created 29+ Payments" },
    { case: "a batch listed in two parts", list: () => [...creates(2), other(), ...creates(3)], more: false, want: "created 2+ Payments" },
    { case: "a live answer that did not reach the listed entries", list: () => mergeLive([other(), other()], [other(), ...creates(29)]), more: false, want: "created 29+ Payments" },
    { case: "a live answer that reached them", list: () => { const old = other(); return mergeLive([old], [other(), ...creates(3), old]); }, more: false, want: "created 3 Payments" },
  ])("$case", ({ list, more, want }) => {
    const g = groupEntries(list(), more).find((i) => i.type === "group");
    expect(g?.type === "group" && groupText(g.group)).toBe(want);
  });
});

describe("the live merge", () => {
  it("puts entries with new keys first and drops those listed in the same second", () => {
    const listed = [entry({ entityId: "1", action: "UPDATE", createdAt: "2026-03-14T10:00:00.100Z" })];
    const again = entry({ entityId: "1", action: "UPDATE", createdAt: "2026-03-14T10:00:00.900Z" });
    const fresh = entry({ entityId: "2", action: "CREATE" });
    expect(mergeLive(listed, [fresh, again]).map((e) => e.entityId)).toEqual(["2", "1"]);
  });

  // An UPDATE listed as standing, undone from another window since.
  const update = entry({ entityId: "7", action: "UPDATE", createdAt: "2026-03-14T10:00:00.000Z" });
  const undone = { ...update, isUndone: true };
  const undoLine = entry({ entityId: "7", action: "UNDO", createdAt: "2026-03-14T10:05:00.000Z" });
  const older = entry({ entityId: "8", action: "CREATE", createdAt: "2026-03-14T09:00:00.000Z" });
  it.each([
    { case: "the answer marks a listed entry undone", listed: [update, older], answer: [undoLine, undone], want: [["UNDO", false], ["UPDATE", true], ["CREATE", false]] },
    { case: "the answer marks it standing again", listed: [undone, older], answer: [update], want: [["UPDATE", false], ["CREATE", false]] },
    { case: "a listed entry beyond the answer's page stays", listed: [update, { ...older, isUndone: true }], answer: [update], want: [["UPDATE", false], ["CREATE", true]] },
  ])("takes the answer's copy of a listed entry: $case", ({ listed, answer, want }) => {
    expect(mergeLive(listed, answer).map((e) => [e.action, e.isUndone])).toEqual(want);
  });
});

describe("texts", () => {
  it.each([
    ["favoredTo first", { favoredTo: "Acme", description: "x" }, "Acme"],
    ["the entry inside a snapshot", { entry: { slNo: 12 } }, "12"],
    ["no label field", { amount: 3 }, "abcdefgh"],
  ])("record label: %s", (_name, snapshot, want) => {
    expect(recordLabel(entry({ snapshot, entityId: "abcdefghijk" }))).toBe(want);
  });

  const now = new Date("2026-03-14T12:00:00Z");
  it.each([
    ["2026-03-14T11:59:55Z", "just now"],
    ["2026-03-14T11:59:18Z", "42s ago"],
    ["2026-03-14T11:55:00Z", "5m ago"],
    ["2026-03-14T09:00:00Z", "3h ago"],
    ["2026-03-12T12:00:00Z", "2d ago"],
    ["not a time", ""],
  ])("age of %s", (at, want) => {
    expect(ageText(at, now)).toBe(want);
  });

  it.each([
    [{ entityType: "BANK_PAYMENT", action: "UPDATE", batched: false, undone: 1 }, "Undid Payment update"],
    [{ entityType: "BANK_RECEIPT", action: "DELETE", batched: true, undone: 3 }, "Undid batch delete of 3 entries"],
    [{ entityType: "BANK_STATEMENT", action: "CREATE", batched: true, undone: 12 }, "Undid import of 12 statement lines"],
    [{ entityType: "BANK_DEPOSIT", action: "RECONCILE", batched: true, undone: 1 }, "Undid Deposit reconciliation"],
    [{ entityType: "X", action: "TALLY_PDC" }, "Undid X tally_pdc"],
  ])("undo text of %j", (result, want) => {
    expect(lastActionText("Undid", result)).toBe(want);
  });

  it("undo is offered only for changes of records not undone", () => {
    expect([["UPDATE", false], ["UPDATE", true], ["UNDO", false], ["REDO", false], ["TALLY_ENTRY", false]].map(([a, u]) => canUndoEntry(a as string, u as boolean))).toEqual([true, false, false, false, false]);
  });

  it.each([[0, "0"], [99, "99"], [100, "99+"]])("badge of %d", (count, want) => {
    expect(badgeCount(count)).toBe(want);
  });
});
