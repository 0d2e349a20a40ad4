import { describe, expect, it } from "vitest";

import { matchText } from "@/components/record-row/create-texts";
import { authorOf, findStoredCreate, findStoredCreates, madeBy } from "@/lib/records/row";

// A payment create as the row sends it, and the list read again after its answer was lost.
const request = {
  slNo: "241",
  paymentType: "TT",
  pvNo: "",
  chequeNo: "",
  ref: "",
  favoredTo: "City Power",
  description: "Power May",
  amount: 980.5,
  status: "PENDING",
  year: 2025,
  documents: [{ path: "a.pdf", type: "INVOICE" }],
  pdcEntry: "",
  pvDate: "2025-05-04T00:00:00.000Z",
  narration: "TT to City Power",
};
const stored = { ...request, id: 91, amount: "980.50", pvNo: null, chequeNo: null, ref: null, pvDate: "2025-05-04T00:00:00Z", createdAt: "x" };

describe("a lost create found in the list read again", () => {
  it.each([
    ["the stored record, written back in the server's own forms", [stored], 91],
    ["nothing when the list does not hold it", [{ ...stored, slNo: "240" }], undefined],
    ["nothing when a value differs", [{ ...stored, amount: 98.05 }], undefined],
    ["nothing when a document differs", [{ ...stored, documents: [] }], undefined],
    ["nothing when a day differs", [{ ...stored, pvDate: "2025-05-05T00:00:00.000Z" }], undefined],
    ["the stored record whose day is written without a zone", [{ ...stored, pvDate: "2025-05-04T00:00:00" }], 91],
    ["the stored record whose day is written with an offset", [{ ...stored, pvDate: "2025-05-04T00:00:00+04:00" }], 91],
    ["the stored record whose day is written as a plain day", [{ ...stored, pvDate: "2025-05-04" }], 91],
    ["the record that matches, not another of the same serial number", [{ ...stored, id: 90, description: "Power April" }, stored], 91],
  ])("answers %s", (_name, list, id) => {
    expect(findStoredCreate(request, list)?.id).toBe(id);
  });

  it("passes over a record that was listed before the create went out", () => {
    expect(findStoredCreate(request, [stored], new Set(["91"]))).toBeUndefined();
  });

  it("finds a record the client named by its own id alone", () => {
    const deposit = { id: "4d1c", slNo: "12", amount: 300, year: 2025 };
    expect(findStoredCreate(deposit, [{ id: "4d1c", slNo: "13", amount: 300 }])?.slNo).toBe("13");
    expect(findStoredCreate(deposit, [{ id: "other", slNo: "12", amount: 300 }])).toBeUndefined();
  });
});

describe("whose is a stored record like the create", () => {
  // The signed-in user: id 1, named "Admin". Another user (id 7) carries the same name.
  it.each([
    ["the audit trail's CREATE was made by this user's id", {}, [{ action: "UPDATE", changedBy: "Clerk", userId: 2 }, { action: "CREATE", changedBy: "Admin", userId: 1 }], true],
    ["another user of the same name made it", { createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Admin", userId: 7 }], false],
    ["the record names this user, but no id says who", { createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Admin" }], false],
    ["the trail could not be read; the record's name is no proof", { createdBy: "Admin" }, null, false],
    ["the server writes the author's id into createdBy", { createdBy: 1 }, null, true],
    ["made before the desk's clock says the create went out: times decide nothing", { createdBy: "Admin", createdAt: "1999-01-01T00:00:00.000Z" }, [{ action: "CREATE", changedBy: "Admin", userId: 1, createdAt: "1999-01-01T00:00:00.000Z" }], true],
    ["no trail and no author", {}, [], false],
  ])("%s", (_name, record, entries, mine) => {
    expect(madeBy(authorOf({ ...stored, ...record } as never, entries as never), 1)).toBe(mine);
  });

  it("is nobody's without a signed-in user", () => {
    expect(madeBy({ userId: "1", by: "Admin", at: null }, null)).toBe(false);
  });

  it("names the author for the user, from the trail before the record", () => {
    expect(authorOf({ ...stored, createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Clerk", userId: 2, createdAt: "2025-05-04T10:00:02.000Z" }])).toEqual({
      userId: "2",
      by: "Clerk",
      at: "2025-05-04T10:00:02.000Z",
    });
  });

  it("lists every record like a server-named create, and a client-named create's own record apart from those like it", () => {
    const twin = { ...stored, id: 92 };
    expect(findStoredCreates(request, [stored, twin]).alike.map((r) => r.id)).toEqual([91, 92]);
    const deposit = { id: "mine", slNo: "12", amount: 300, year: 2025 };
    const other = { id: "other", slNo: "12", amount: 300, year: 2025 };
    expect(findStoredCreates(deposit, [other])).toEqual({ alike: [other] });
    expect(findStoredCreates(deposit, [other, { ...other, id: "mine" }])).toEqual({ own: { ...other, id: "mine" }, alike: [] });
  });
});

describe("the stored record shown to the user", () => {
  it("names the amount once, with its currency", () => {
    const text = matchText({ slNo: "12", paymentType: "TT", favoredTo: "City Power", amount: 640 }, { userId: "2", by: "Clerk", at: null });
    expect(text.replace(/\s/g, " ")).toBe("SL 12 · TT · City Power · AED 640.00, stored by Clerk. Your own create was not stored.");
  });
});
