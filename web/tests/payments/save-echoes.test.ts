import { describe, expect, it } from "vitest";

import { asSaveEnd, holdEcho, holdEchoes, isSaveEnding } from "@/components/record-row/save-echoes";
import { CLIENT_ID } from "@/lib/server-api";

// The server's echo of a row's own update, held by the page's list until the row's save ends.
const echo = (fields: Record<string, unknown> = {}) => ({ type: "BankPayment", action: "update", client_id: CLIENT_ID, data: { id: 7 }, ...fields });

describe("echoes of a row's update", () => {
  it.each([
    ["another client's change", echo({ client_id: "someone-else" }), false],
    ["a change with no client", echo({ client_id: null }), false],
    ["a delete", echo({ action: "delete", id: 7, data: undefined }), false],
    ["another record", echo({ data: { id: 8 } }), false],
    ["the record named by text", echo({ data: { id: "7" } }), true],
    ["the record named only by the event's id", echo({ id: 7, data: undefined }), true],
  ])("hold %s only when it is the row's own update: %s", (_name, detail, held) => {
    const release = holdEchoes("BANK_PAYMENT", 7);
    const taken: string[] = [];
    expect(holdEcho("BANK_PAYMENT", detail, () => taken.push("echo"))).toBe(held);
    expect(holdEcho("BANK_RECEIPT", detail, () => taken.push("receipt"))).toBe(false);
    expect(taken).toEqual([]);
    release();
    expect(taken).toEqual(held ? ["echo"] : []);
  });

  it("lets the held echoes through once, at the release, and holds none after it", () => {
    const release = holdEchoes("BANK_PAYMENT", 7);
    const taken: number[] = [];
    holdEcho("BANK_PAYMENT", echo(), () => taken.push(1));
    holdEcho("BANK_PAYMENT", echo(), () => taken.push(2));
    release();
    release();
    expect(taken).toEqual([1, 2]);
    expect(holdEcho("BANK_PAYMENT", echo(), () => taken.push(3))).toBe(false);
  });

  it("keeps a later update's hold when an earlier one of the record is released", () => {
    const first = holdEchoes("BANK_PAYMENT", 7);
    const second = holdEchoes("BANK_PAYMENT", 7);
    first();
    const taken: number[] = [];
    expect(holdEcho("BANK_PAYMENT", echo(), () => taken.push(1))).toBe(true);
    second();
    expect(taken).toEqual([1]);
  });

  it("tells a save's end from other times, also when the end throws", () => {
    const seen: boolean[] = [];
    asSaveEnd(() => seen.push(isSaveEnding()));
    expect(() =>
      asSaveEnd(() => {
        throw new Error("refused");
      }),
    ).toThrow("refused");
    seen.push(isSaveEnding());
    expect(seen).toEqual([true, false]);
  });
});
