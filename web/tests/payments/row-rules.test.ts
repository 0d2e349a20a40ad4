import { describe, expect, it } from "vitest";

import { paymentRequest, paymentValues } from "@/components/payments/payment-row-kind";
import { readableError } from "@/components/record-row/errors";
import { changesSince, createSaveQueue, dayOf, dayToIsoDateTime, normaliseListedRecord, rowChanges } from "@/lib/records/row";

const DATES = ["pvDate", "chequeDate", "realizedDate"];

describe("the changes an opened row sends", () => {
  const record = {
    id: 7,
    pvNo: "12",
    description: null,
    amount: null,
    pdcEntry: null,
    realizedDate: "2026-02-03T00:00:00.000Z",
    pvDate: "2026-02-01T00:00:00.000Z",
    documents: [{ path: "a.pdf", type: "GENERIC" }],
    year: 2026,
  };
  it.each([
    ["nothing changed, null read as absent", { pvNo: "12", description: "", amount: 0, pdcEntry: "", pvDate: "2026-02-01T00:00:00.000Z", realizedDate: "2026-02-03T00:00:00.000Z" }, {}],
    ["an emptied date is sent as null", { pvNo: "12", pvDate: "2026-02-01T00:00:00.000Z" }, { realizedDate: null }],
    ["a changed text", { pvNo: "13", pvDate: "2026-02-01T00:00:00.000Z", realizedDate: "2026-02-03T00:00:00.000Z" }, { pvNo: "13" }],
    ["id, year and documents are not compared", { id: 8, year: 2025, documents: [], pvNo: "12", pvDate: "2026-02-01T00:00:00.000Z", realizedDate: "2026-02-03T00:00:00.000Z" }, {}],
    ["an amount set over a null one", { amount: 5, pvNo: "12", pvDate: "2026-02-01T00:00:00.000Z", realizedDate: "2026-02-03T00:00:00.000Z" }, { amount: 5 }],
  ])("%s", (_, request, expected) => {
    expect(rowChanges(request, record, { dateFields: DATES })).toEqual(expected);
  });
});

describe("the changes a save sends after another user's change", () => {
  // Opened with amount 100 and PENDING; another user stored 120 and CANCELLED since.
  const opened = { description: "Old", amount: 100, status: "PENDING", pvDate: "2026-02-01T00:00:00.000Z" };
  const now = { id: 7, description: "Old", amount: 120, status: "CANCELLED", pvDate: "2026-02-01T18:30:00.000Z" };
  it.each([
    ["only the field this user edited", { ...opened, description: "New" }, { description: "New" }],
    ["this user's own value over the other's", { ...opened, amount: 150 }, { amount: 150 }],
    ["nothing for a change equal to what is stored now", { ...opened, status: "CANCELLED" }, {}],
    ["an emptied date as null", { description: "Old", amount: 100, status: "PENDING" }, { pvDate: null }],
    ["nothing when the values are the opened ones", opened, {}],
  ])("%s", (_, request, expected) => {
    expect(changesSince(request, opened, now, { dateFields: DATES })).toEqual(expected);
  });
});

describe("days", () => {
  it.each([
    ["2026-01-01T00:00:00.000Z", "2026-01-01"],
    ["2026-12-31T23:30:00-05:00", "2026-12-31"],
    ["2026-03-04", "2026-03-04"],
    ["", ""],
    [null, ""],
    ["31/12/2026", ""],
  ])("the day of %s is %s", (value, day) => expect(dayOf(value)).toBe(day));
  it.each([
    ["2026-01-01", "2026-01-01T00:00:00.000Z"],
    ["", null],
    ["2026-1-1", null],
  ])("%s is stored as %s", (day, iso) => expect(dayToIsoDateTime(day)).toBe(iso));
});

describe("a listed payment", () => {
  it.each([
    [{ id: 1, amount: 0 }, { amount: null }],
    [{ id: 1 }, { amount: null }],
    [{ id: 1, amount: "12.5" }, { amount: 12.5 }],
    [{ id: 1, pvDate: "2026-05-01" }, { pvDate: "2026-05-01T00:00:00.000Z" }],
    [{ id: 1, pvDate: "not a day" }, { pvDate: null }],
    [{ id: 1, chequeDate: null }, { chequeDate: null }],
    [{ id: 1, pvDate: "2024-02-29T23:59:59.999Z" }, { pvDate: "2024-02-29T23:59:59.999Z" }],
    // A day is the one its text writes: at midnight UTC whatever time and offset follow it.
    [{ id: 1, pvDate: "2026-05-01T02:00:00+04:00" }, { pvDate: "2026-05-01T00:00:00.000Z" }],
    [{ id: 1, pvDate: "2026-05-01T00:00:00" }, { pvDate: "2026-05-01T00:00:00.000Z" }],
    [{ id: 1, pvDate: "2026-05-01Tnoon" }, { pvDate: null }],
    [{ id: 1, createdAt: "2026-05-01T02:00:00+04:00" }, { createdAt: "2026-04-30T22:00:00.000Z" }],
    [{ id: 1, pvDate: " 2026-05-01T10:00:00.000Z " }, { pvDate: "2026-05-01T10:00:00.000Z" }],
    // Days past the month's end roll over as the parser rolls them; months past 12 are unread.
    [{ id: 1, pvDate: "2026-02-29T00:00:00.000Z" }, { pvDate: "2026-03-01T00:00:00.000Z" }],
    [{ id: 1, pvDate: "2026-04-31T00:00:00.000Z" }, { pvDate: "2026-05-01T00:00:00.000Z" }],
    [{ id: 1, pvDate: "2026-13-01T00:00:00.000Z" }, { pvDate: null }],
    [{ id: 1, createdAt: "2026-01-01T24:00:00.000Z" }, { createdAt: "2026-01-02T00:00:00.000Z" }],
  ])("%o reads as %o", (record, expected) => {
    expect(normaliseListedRecord(record as Record<string, unknown>, DATES)).toMatchObject(expected);
  });

  it("leaves a record others hold (an event's) as it was, and changes a list's own in place", () => {
    const held = { id: 1, amount: "0", pvDate: "2026-05-01" };
    const read = normaliseListedRecord(held, DATES);
    expect(held).toEqual({ id: 1, amount: "0", pvDate: "2026-05-01" });
    const own = { id: 1, amount: "0", pvDate: "2026-05-01" };
    expect(normaliseListedRecord(own, DATES, true)).toBe(own);
    expect(own).toEqual(read);
  });
});

describe("the payments row's values and request", () => {
  it("starts an opened record from what is stored", () => {
    const v = paymentValues({ id: 3, chequeNo: "123", pvDate: "2026-01-01T00:00:00.000Z", bankReconciled: "OK", pdcEntry: "Yes", status: "PENDING", amount: null });
    expect(v).toMatchObject({ chequeNo: "000123", pvDate: "2026-01-01", bankReconciled: true, pdcEntry: true, bankEntry: false, status: "COMPLETED", amount: 0, paymentType: "CHEQUE", documents: [] });
  });
  it("starts a new row from the defaults", () => {
    expect(paymentValues()).toMatchObject({ paymentType: "CHEQUE", status: "PENDING", amount: 0, chequeNo: "", pdcEntry: false });
  });
  it("sends flags as Yes or empty, pads the cheque and leaves empty days out", () => {
    const request = paymentRequest({ ...paymentValues(), chequeNo: "42", pvDate: "2026-07-09", pdcEntry: true }, { year: 2026 });
    expect(request).toMatchObject({ chequeNo: "000042", pvDate: "2026-07-09T00:00:00.000Z", pdcEntry: "Yes", bankEntry: "", year: 2026 });
    expect(request).not.toHaveProperty("chequeDate");
    expect(request).not.toHaveProperty("realizedDate");
  });
});

describe("server failures as toasts", () => {
  it.each([
    [new Error("Payment is locked"), "Payment is locked"],
    [new Error(""), "Save failed"],
    [{ code: 500 }, "Save failed"],
    [{ message: "Refused" }, "Refused"],
    [{ message: 42 }, "Save failed"],
    ["plain text", "plain text"],
    [undefined, "Save failed"],
  ])("%o shows %s", (error, text) => expect(readableError(error)).toBe(text));
});

describe("one save in flight", () => {
  function gated() {
    const runs: boolean[] = [];
    const gates: Array<(ok: boolean) => void> = [];
    const queue = createSaveQueue(({ close }) => {
      runs.push(close);
      return new Promise<boolean>((resolve) => gates.push(resolve));
    });
    return { queue, runs, gates };
  }
  const tick = () => new Promise((r) => setTimeout(r, 0));

  it("runs triggers that arrive meanwhile once, after the first, closing when any asked", async () => {
    const { queue, runs, gates } = gated();
    const first = queue.trigger({ close: false });
    const second = queue.trigger({ close: false });
    const third = queue.trigger({ close: true });
    expect(runs).toEqual([false]);
    gates[0](true);
    expect(await first).toBe(true);
    await tick();
    expect(runs).toEqual([false, true]);
    gates[1](true);
    expect(await second).toBe(true);
    expect(await third).toBe(true);
    expect(runs).toHaveLength(2);
  });

  it("drops what waited when the save fails or the row closes", async () => {
    const { queue, runs, gates } = gated();
    const first = queue.trigger({ close: true });
    const waiting = queue.trigger({ close: true });
    gates[0](false);
    expect(await first).toBe(false);
    expect(await waiting).toBe(false);
    expect(runs).toHaveLength(1);

    const again = queue.trigger({ close: false });
    const dropped = queue.trigger({ close: false });
    queue.dropWaiting();
    gates[1](true);
    expect(await again).toBe(true);
    expect(await dropped).toBe(false);
    expect(runs).toHaveLength(2);
  });

  it("a throwing save counts as failed and frees the queue", async () => {
    let calls = 0;
    const queue = createSaveQueue(async () => {
      calls++;
      if (calls === 1) throw new Error("boom");
      return true;
    });
    expect(await queue.trigger({ close: false })).toBe(false);
    expect(await queue.trigger({ close: false })).toBe(true);
    expect(queue.busy).toBe(false);
  });
});
