import { describe, expect, it } from "vitest";

import { answerReplaces, isOlderState, takeStoredValues } from "@/lib/records/row";

// An open row on a payment: what it opened with, and another user's save of it.
const base = { realizedDate: "", amount: 100, ref: "A" };
const stored = { realizedDate: "2025-03-12", amount: 100, ref: "A" };

describe("another user's save taken into an open row", () => {
  it.each([
    ["an untouched field takes the stored value", base, new Set<string>(), { realizedDate: "2025-03-12" }, []],
    ["a field being typed in (a half date) keeps the typing and is told", base, new Set(["realizedDate"]), { realizedDate: "" }, ["realizedDate"]],
    ["a field this user changed keeps their value and is told", { ...base, realizedDate: "2025-03-15" }, new Set<string>(), { realizedDate: "2025-03-15" }, ["realizedDate"]],
    ["a field both set alike is no conflict", { ...base, realizedDate: "2025-03-12" }, new Set<string>(), { realizedDate: "2025-03-12" }, []],
  ])("%s", (_name, now, typing, want, conflicts) => {
    const taken = takeStoredValues(base, now, stored, typing);
    expect(taken.values).toMatchObject(want);
    expect(taken.conflicts).toEqual(conflicts);
  });
});

describe("which of two states of a record is newer", () => {
  it.each([
    ["an answer stored before a push already listed", { updatedAt: "2025-03-12T10:00:00.000Z" }, { updatedAt: "2025-03-12T10:00:01.000Z" }, true],
    ["a later state", { updatedAt: "2025-03-12T10:00:02.000Z" }, { updatedAt: "2025-03-12T10:00:01.000Z" }, false],
    ["the same state heard twice", { updatedAt: "2025-03-12T10:00:01.000Z" }, { updatedAt: "2025-03-12T10:00:01.000Z" }, false],
    ["no time on one side", {}, { updatedAt: "2025-03-12T10:00:01.000Z" }, false],
  ])("%s", (_name, next, listed, older) => {
    expect(isOlderState(next, listed)).toBe(older);
  });
});

describe("whether this page's own save answer replaces the copy shown", () => {
  const at = (t: string) => ({ updatedAt: `2025-03-12T10:00:0${t}.000Z` });
  // The copy the save went over, stamped ahead of every clock (a seeded record dated tomorrow).
  const ahead = { updatedAt: "2099-01-01T00:00:00.000Z" };
  it.each([
    ["nothing taken in while it was out, the copy stamped ahead of the clock", at("1"), ahead, ahead, true],
    ["nothing taken in, the shown copy rebuilt with the same stamp", at("1"), { ...ahead }, ahead, true],
    ["a push taken in while it was out, stamped later than the answer", at("1"), at("2"), at("0"), false],
    ["a push taken in while it was out, stamped the same as the answer", at("1"), at("1"), at("0"), false],
    ["a push taken in while it was out, stamped earlier than the answer", at("2"), at("1"), at("0"), true],
    ["no stamp on the answer", {}, at("2"), at("0"), true],
  ])("%s", (_name, answer, shown, sentOver, replaces) => {
    expect(answerReplaces(answer, shown, sentOver)).toBe(replaces);
  });
});
