import { describe, expect, it, vi } from "vitest";

import type { LedgerFilter, TallyLedgerEntry } from "@/lib/api/types/tally";
import { EVENTS } from "@/lib/constants";
import { MAX_LEDGER_RESULTS, createTallyLedgerCache, isUnknownLedger, ledgerOnEnter, searchLedgers } from "@/lib/tally";

const ledgers = (...names: string[]): TallyLedgerEntry[] => names.map((name, i) => ({ id: i + 1, name, parentGroup: "G", closingBalance: null }));
const names = (list: readonly { name: string }[]) => list.map((l) => l.name);

describe("searchLedgers", () => {
  const list = ledgers("Cash", "Petty Cash", "Cash at Bank", "ACME Trading", "Bank Charges");
  it.each<[string, string, string[]]>([
    ["names starting with the text come first", "cash", ["Cash", "Cash at Bank", "Petty Cash"]],
    ["case and blanks around the text do not matter", "  CASH ", ["Cash", "Cash at Bank", "Petty Cash"]],
    ["contains in the middle of a name", "bank", ["Bank Charges", "Cash at Bank"]],
    ["an empty text gives the list in order", "", ["Cash", "Petty Cash", "Cash at Bank", "ACME Trading", "Bank Charges"]],
    ["nothing matching", "zzz", []],
  ])("%s", (_name, text, expected) => {
    expect(names(searchLedgers(list, text))).toEqual(expected);
  });

  it.each<[string, TallyLedgerEntry[], string, string[]]>([
    ["120 ledgers and an empty text give the first 50", ledgers(...Array.from({ length: 120 }, (_, i) => `L${i}`)), "", Array.from({ length: 50 }, (_, i) => `L${i}`)],
    [
      "starts-with matches fill the 50 before any contains match",
      ledgers(...Array.from({ length: 30 }, (_, i) => `x ab ${i}`), ...Array.from({ length: 60 }, (_, i) => `ab ${i}`)),
      "ab",
      Array.from({ length: 50 }, (_, i) => `ab ${i}`),
    ],
    [
      "contains matches make up the rest",
      ledgers(...Array.from({ length: 40 }, (_, i) => `x ab ${i}`), ...Array.from({ length: 20 }, (_, i) => `ab ${i}`)),
      "ab",
      [...Array.from({ length: 20 }, (_, i) => `ab ${i}`), ...Array.from({ length: 30 }, (_, i) => `x ab ${i}`)],
    ],
  ])("%s", (_name, list, text, expected) => {
    const found = searchLedgers(list, text);
    expect(found.length).toBeLessThanOrEqual(MAX_LEDGER_RESULTS);
    expect(names(found)).toEqual(expected);
  });
});

describe("Enter on typed text", () => {
  const steel = ledgers("Emirates Steel Industries LLC", "Emirates Steel", "Gulf Emirates Steel Co");
  it.each<[string, TallyLedgerEntry[], string, number, string | null]>([
    ["the name typed whole wins over a longer name listed first", steel, "Emirates Steel", -1, "Emirates Steel"],
    ["the name typed whole in another case and with blanks", steel, "  emirates STEEL ", -1, "Emirates Steel"],
    ["without a whole name, the first entry", steel, "Emirates St", -1, "Emirates Steel Industries LLC"],
    ["a highlighted entry wins over the whole name", steel, "Emirates Steel", 1, "Emirates Steel Industries LLC"],
    ["the whole name behind fifty longer ones", ledgers(...Array.from({ length: 60 }, (_, i) => `ab ${i}`), "AB"), "ab", -1, "AB"],
    ["nothing typed keeps the value", steel, "", -1, null],
  ])("%s", (_name, list, typed, highlight, chosen) => {
    expect(ledgerOnEnter(searchLedgers(list, typed), highlight, typed)?.name ?? null).toBe(chosen);
  });
});

describe("the picker's warning look", () => {
  const list = ledgers("Cash", "ACME Trading");
  it.each<[string | null, boolean]>([
    ["cash", false],
    ["Cash", false],
    ["acme trading ", false],
    ["Cashier", true],
    ["Unknown Co", true],
    ["", false],
    ["  ", false],
    [null, false],
  ])("%j → %s", (value, warned) => {
    expect(isUnknownLedger(value, list)).toBe(warned);
  });
});

// A fake server: each call waits until the test settles it.
function fakeServer() {
  const calls: { filter: LedgerFilter; resolve: (l: TallyLedgerEntry[]) => void; reject: (e: unknown) => void }[] = [];
  const list = vi.fn(
    (filter: LedgerFilter) =>
      new Promise<TallyLedgerEntry[]>((resolve, reject) => {
        calls.push({ filter, resolve, reject });
      }),
  );
  return { calls, list };
}

function setup() {
  const server = fakeServer();
  const target = new EventTarget();
  const logFailure = vi.fn();
  const announced = vi.fn();
  target.addEventListener(EVENTS.TALLY_LEDGERS_CHANGED, announced);
  const cache = createTallyLedgerCache({ list: server.list, target: () => target, logFailure });
  return { ...server, target, cache, logFailure, announced };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("the ledger cache", () => {
  it("shares one request per filter, pending or done", async () => {
    const { cache, calls, list } = setup();
    const a = cache.load("payment");
    const b = cache.load("payment");
    const c = cache.load("receipt");
    expect(a).toBe(b);
    expect(c).not.toBe(a);
    expect(list.mock.calls.map(([f]) => f)).toEqual(["payment", "receipt"]);
    calls[0].resolve(ledgers("Cash"));
    expect(names(await a)).toEqual(["Cash"]);
    expect(cache.load("payment")).toBe(a);
    expect(list).toHaveBeenCalledTimes(2);
  });

  it("drops a failed request, logs it, passes the failure on and asks again next time", async () => {
    const { cache, calls, list, logFailure } = setup();
    const failing = cache.load("payment");
    const shared = cache.load("payment");
    const boom = new Error("offline");
    calls[0].reject(boom);
    await expect(failing).rejects.toBe(boom);
    await expect(shared).rejects.toBe(boom);
    expect(logFailure).toHaveBeenCalledWith(boom);
    const again = cache.load("payment");
    expect(again).not.toBe(failing);
    expect(list).toHaveBeenCalledTimes(2);
    calls[1].resolve(ledgers("Bank"));
    expect(names(await again)).toEqual(["Bank"]);
  });

  it("passes on a call that throws before it answers, and does not keep it", async () => {
    const { target } = setup();
    const boom = new Error("bad");
    const list = vi.fn().mockImplementationOnce(() => {
      throw boom;
    });
    list.mockResolvedValueOnce(ledgers("Cash"));
    const cache = createTallyLedgerCache({ list, target: () => target, logFailure: () => {} });
    await expect(cache.load("receipt")).rejects.toBe(boom);
    expect(names(await cache.load("receipt"))).toEqual(["Cash"]);
  });

  it.each<[string, string, unknown, boolean]>([
    ["a ledger change", EVENTS.DATA_CHANGED, { type: "TallyLedger", action: "update" }, true],
    ["a Tally settings change", EVENTS.DATA_CHANGED, { key: "tally" }, true],
    ["a finished sync with no detail", EVENTS.TALLY_SYNC_DONE, null, true],
    ["a finished sync pushed with detail", EVENTS.TALLY_SYNC_DONE, { status: "DONE" }, true],
    ["a change of payments", EVENTS.DATA_CHANGED, { type: "BankPayment", action: "update" }, false],
    ["a change of another setting", EVENTS.DATA_CHANGED, { key: "dateFormat" }, false],
    ["a change without detail", EVENTS.DATA_CHANGED, null, false],
  ])("%s empties the cache and announces it: %s", async (_name, event, detail, empties) => {
    const { cache, calls, target, announced } = setup();
    const first = cache.load("payment");
    calls[0].resolve(ledgers("Old"));
    await first;
    target.dispatchEvent(new CustomEvent(event, { detail }));
    expect(announced).toHaveBeenCalledTimes(empties ? 1 : 0);
    expect(cache.load("payment") === first).toBe(!empties);
  });

  it("every user reloading on the announcement shares the one new request", async () => {
    const { cache, calls, list, target } = setup();
    // Users may subscribe before the cache's first use installs its own listeners.
    const reloads: Promise<TallyLedgerEntry[]>[] = [];
    for (let i = 0; i < 3; i++) target.addEventListener(EVENTS.TALLY_LEDGERS_CHANGED, () => reloads.push(cache.load("payment")));
    const first = cache.load("payment");
    calls[0].resolve(ledgers("Old"));
    await first;
    target.dispatchEvent(new CustomEvent(EVENTS.TALLY_SYNC_DONE));
    expect(list).toHaveBeenCalledTimes(2);
    expect(new Set(reloads).size).toBe(1);
    // The announcement does not empty the cache again under the users that just reloaded.
    expect(cache.load("payment")).toBe(reloads[0]);
    calls[1].resolve(ledgers("New"));
    expect(names(await reloads[0])).toEqual(["New"]);
  });

  it("the same news pushed from elsewhere empties the cache, and users that reloaded before it end on the new list", async () => {
    const { cache, calls, target, list } = setup();
    const seen: Promise<TallyLedgerEntry[]>[] = [];
    target.addEventListener(EVENTS.TALLY_LEDGERS_CHANGED, () => seen.push(cache.load("receipt")));
    const first = cache.load("receipt");
    calls[0].resolve(ledgers("Old"));
    await first;
    target.dispatchEvent(new Event(EVENTS.TALLY_LEDGERS_CHANGED));
    expect(list).toHaveBeenCalledTimes(2);
    expect(seen.at(-1)).not.toBe(first);
    expect(cache.load("receipt")).toBe(seen.at(-1));
    calls[1].resolve(ledgers("New"));
    expect(names(await seen.at(-1)!)).toEqual(["New"]);
  });

  it("a request dropped by a change and failing later does not evict its successor", async () => {
    const { cache, calls, target, list } = setup();
    const stale = cache.load("payment");
    target.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: "TallyLedger" } }));
    const fresh = cache.load("payment");
    calls[0].reject(new Error("late failure"));
    await expect(stale).rejects.toThrow("late failure");
    await flush();
    expect(cache.load("payment")).toBe(fresh);
    expect(list).toHaveBeenCalledTimes(2);
  });

  it("installs its listeners once, on first use", () => {
    const target = new EventTarget();
    const add = vi.spyOn(target, "addEventListener");
    const cache = createTallyLedgerCache({ list: () => new Promise(() => {}), target: () => target, logFailure: () => {} });
    expect(add).not.toHaveBeenCalled();
    cache.load("payment");
    cache.load("receipt");
    expect(add.mock.calls.map(([type]) => type).sort()).toEqual([EVENTS.DATA_CHANGED, EVENTS.TALLY_LEDGERS_CHANGED, EVENTS.TALLY_SYNC_DONE].sort());
  });

  it("works without a window, as when the page is rendered ahead of time", async () => {
    const cache = createTallyLedgerCache({ list: async () => ledgers("Cash"), target: () => undefined, logFailure: () => {} });
    expect(names(await cache.load("payment"))).toEqual(["Cash"]);
  });
});
