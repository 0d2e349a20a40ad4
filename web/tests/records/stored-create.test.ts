import { describe, expect, it } from "vitest";

import { findStoredCreate } from "@/lib/records/row";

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
