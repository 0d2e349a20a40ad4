import { describe, expect, it, vi } from "vitest";

import { EVENTS } from "@/lib/constants";
import { createHistoryCache, historyKeyOfChange } from "@/lib/records/history-cache";
import { entriesOfField, entryTime, fieldKeyLabel, isEntryVisible, shownDiffFields } from "@/lib/records/history-entries";
import type { AuditLogEntry } from "@/lib/server-api";

const flush = () => new Promise((r) => setTimeout(r, 0));

function setUp(fetch: (kind: string, id: unknown) => Promise<AuditLogEntry[]>) {
  const target = new EventTarget();
  const onError = vi.fn();
  const fetchSpy = vi.fn(fetch);
  const cache = createHistoryCache({ fetch: fetchSpy, onError, target: () => target });
  const changed = (detail: unknown) => target.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail }));
  return { cache, onError, fetch: fetchSpy, changed };
}

const LOG: AuditLogEntry[] = [
  { id: 1, action: "UPDATE", diff: { amount: { old: 1, new: 2 } }, createdAt: "2024-01-05T14:03:07" },
  { id: 2, action: "UPDATE", diff: { description: { old: "a", new: "b" } }, createdAt: "2024-01-06T09:00:00" },
];

describe("the page's history cache", () => {
  it("all the cells of a record share one request; another record has its own", async () => {
    const { cache, fetch } = setUp(async () => LOG);
    const answers = await Promise.all([cache.load("BANK_PAYMENT", 7), cache.load("BANK_PAYMENT", "7"), cache.load("BANK_PAYMENT", 7)]);
    await cache.load("BANK_PAYMENT", 8);
    expect(fetch.mock.calls).toEqual([["BANK_PAYMENT", 7], ["BANK_PAYMENT", 8]]);
    expect(answers.every((a) => a === LOG)).toBe(true);
  });

  it("a failed request is reported once for all its waiters and the next load asks again", async () => {
    let fail = true;
    const { cache, onError, fetch } = setUp(async () => {
      if (fail) throw new Error("boom");
      return LOG;
    });
    const waits = [cache.load("BANK_PAYMENT", 7), cache.load("BANK_PAYMENT", 7), cache.load("BANK_PAYMENT", 7)];
    const results = await Promise.allSettled(waits);
    expect(results.every((r) => r.status === "rejected")).toBe(true);
    expect(onError).toHaveBeenCalledTimes(1);
    fail = false;
    await expect(cache.load("BANK_PAYMENT", 7)).resolves.toBe(LOG);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("a change announced under the entity name drops the record once and its views reload through one request", async () => {
    const { cache, fetch, changed } = setUp(async () => LOG);
    const views = [vi.fn(), vi.fn(), vi.fn()];
    await cache.load("BANK_PAYMENT", 7);
    for (const view of views) cache.subscribe("BANK_PAYMENT", 7, () => {
      view();
      void cache.load("BANK_PAYMENT", 7);
    });
    changed({ type: "BankPayment", action: "update", data: { id: 7 } });
    await flush();
    expect(views.map((v) => v.mock.calls.length)).toEqual([1, 1, 1]);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["the record kind's spelling", { type: "BANK_PAYMENT", id: 7 }],
    ["another record", { type: "BankPayment", id: 8 }],
    ["another kind's entity name", { type: "BankReceipt", id: 7 }],
    ["no id at all", { type: "BankPayment", action: "update" }],
  ])("a change of %s leaves the record cached", async (_name, detail) => {
    const { cache, fetch, changed } = setUp(async () => LOG);
    const view = vi.fn();
    cache.subscribe("BANK_PAYMENT", 7, view);
    await cache.load("BANK_PAYMENT", 7);
    changed(detail);
    await cache.load("BANK_PAYMENT", 7);
    expect(view).not.toHaveBeenCalled();
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("an undo's invalidation tells every view of the record and no other", async () => {
    const { cache } = setUp(async () => LOG);
    const mine = vi.fn();
    const other = vi.fn();
    const unsubscribe = cache.subscribe("BANK_RECEIPT", 3, mine);
    cache.subscribe("BANK_RECEIPT", 4, other);
    cache.invalidate("BANK_RECEIPT", 3);
    unsubscribe();
    cache.invalidate("BANK_RECEIPT", 3);
    expect(mine).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
  });
});

describe("matching a DATA_CHANGED to a record", () => {
  it.each([
    ["id", { type: "BankDailyDeposit", id: "12" }, "BANK_DEPOSIT", true],
    ["data.id when id is absent", { type: "BankReceipt", data: { id: 12 } }, "BANK_RECEIPT", true],
    ["the kind's own spelling is not the entity name", { type: "BANK_DEPOSIT", id: 12 }, "BANK_DEPOSIT", false],
    ["a kind without an entity name listens to nothing", { type: "User", id: 12 }, "USER", false],
  ])("%s", (_name, detail, kind, matches) => {
    const key = historyKeyOfChange(detail, kind);
    expect(key === undefined ? false : key === historyKeyOfChange({ type: detail.type, id: 12 }, kind)).toBe(matches);
  });
});

describe("reading log entries", () => {
  it("a cell keeps the entries that changed its field", () => {
    expect(entriesOfField(LOG, "amount").map((e) => e.id)).toEqual([1]);
    expect(entriesOfField(LOG, "description").map((e) => e.id)).toEqual([2]);
    expect(entriesOfField([{ id: 3, diff: null }, { id: 4, diff: "not json" }], "amount")).toEqual([]);
  });

  it.each([
    ["2024-01-05T14:03:07", "MMM d, HH:mm", "Jan 5, 14:03"],
    ["2024-01-05T14:03:07", "MMM d, yyyy HH:mm:ss", "Jan 5, 2024 14:03:07"],
    [undefined, "MMM d, HH:mm", "Unknown"],
    ["yesterday", "MMM d, HH:mm", "Unknown"],
  ])("%s as %s reads %s", (createdAt, pattern, text) => {
    expect(entryTime(createdAt, pattern)).toBe(text);
  });

  it.each([
    ["pvDate", "Pv Date:"],
    ["amount", "Amount:"],
    ["realizationDate", "Realization Date:"],
  ])("the field %s is labelled %s", (field, label) => {
    expect(fieldKeyLabel(field)).toBe(label);
  });

  it("a timeline lists no Tally flag and, for a limited user, only the columns allowed", () => {
    const diff = { amount: { old: 1, new: 2 }, bankEntry: { old: "", new: "Yes" }, party: { old: "A", new: "B" } };
    expect(shownDiffFields(diff)).toEqual(["amount", "party"]);
    expect(shownDiffFields(diff, new Set(["party", "bankEntry"]))).toEqual(["party"]);
  });

  it("an entry whose changes all lie in hidden columns is not shown; a creation always is", () => {
    const visible = new Set(["party"]);
    expect(isEntryVisible({ action: "UPDATE", diff: { amount: { old: 1, new: 2 } } }, visible)).toBe(false);
    expect(isEntryVisible({ action: "UPDATE", diff: { party: { old: "A", new: "B" } } }, visible)).toBe(true);
    expect(isEntryVisible({ action: "CREATE", diff: null }, visible)).toBe(true);
  });
});
