import { describe, expect, it } from "vitest";

import type { DocumentConfig } from "@/lib/api/types/documents";
import { missingRequiredDocuments, sortAttachmentRefs, toAttachmentRefs, withAttachmentRef } from "@/lib/documents/attachment-refs";

describe("reading a record's documents", () => {
  it.each([
    ["no list", undefined, []],
    ["null", null, []],
    ["an object instead of a list", { path: "a.pdf", type: "INVOICE" }, []],
    ["a text instead of a list", "a.pdf", []],
    ["a bare path then an object", ["old.jpg", { path: "inv.pdf", type: "INVOICE" }], [{ path: "old.jpg", type: "GENERIC" }, { path: "inv.pdf", type: "INVOICE" }]],
    ["an object without a type", [{ path: "a.pdf" }], [{ path: "a.pdf", type: "GENERIC" }]],
    ["broken entries among good ones", [null, 7, { type: "INVOICE" }, "", { path: 3 }, { path: "a.pdf", type: "OTHERS" }], [{ path: "a.pdf", type: "OTHERS" }]],
    ["one path twice: the first entry is the document", [{ path: "a.pdf", type: "INVOICE" }, "a.pdf", { path: "a.pdf", type: "OTHERS" }], [{ path: "a.pdf", type: "INVOICE" }]],
  ])("%s", (_name, documents, expected) => {
    expect(toAttachmentRefs(documents)).toEqual(expected);
  });

  it("keeps the object's other fields", () => {
    expect(toAttachmentRefs([{ path: "a.pdf", type: "INVOICE", batchId: "b1" }])).toEqual([{ path: "a.pdf", type: "INVOICE", batchId: "b1" }]);
  });
});

describe("ordering attachments for a row", () => {
  const paths = (kind: string, docs: unknown) => sortAttachmentRefs(toAttachmentRefs(docs), kind).map((r) => r.path);

  it.each([
    ["a bare path sorts after a listed type", "BANK_PAYMENT", ["g", { path: "i", type: "INVOICE" }], ["i", "g"]],
    [
      "receipt types go by the kind's order, blanks and all",
      "BANK_RECEIPT",
      [
        { path: "o", type: "OTHERS" },
        { path: "t", type: "TT_COPY" },
        { path: "d", type: "DEPOSIT SLIP" },
      ],
      ["t", "d", "o"],
    ],
    [
      "a type written with an underscore where the kind has a blank is not listed",
      "BANK_RECEIPT",
      [
        { path: "u", type: "DEPOSIT_SLIP" },
        { path: "b", type: "BILL_COPY" },
      ],
      ["b", "u"],
    ],
    [
      "deposit types",
      "BANK_DEPOSIT",
      [
        { path: "c", type: "CASH COUNT SLIP" },
        { path: "d", type: "DEPOSIT_SLIP" },
      ],
      ["d", "c"],
    ],
    [
      "entries of equal rank keep their stored order, unlisted ones too",
      "BANK_PAYMENT",
      [
        { path: "o1", type: "OTHER" },
        { path: "i1", type: "INVOICE" },
        "g1",
        { path: "c1", type: "CHEQUE_COPY" },
        { path: "i2", type: "INVOICE" },
        { path: "o2", type: "OTHER" },
        "g2",
        { path: "i3", type: "INVOICE" },
        { path: "c2", type: "CHEQUE_COPY" },
      ],
      ["c1", "c2", "i1", "i2", "i3", "o1", "g1", "o2", "g2"],
    ],
    ["a kind without types keeps the stored order", "USER", [{ path: "b", type: "INVOICE" }, "a"], ["b", "a"]],
    ["an unknown kind keeps the stored order", "NOPE", [{ path: "b", type: "OTHERS" }, { path: "a", type: "CHEQUE_COPY" }], ["b", "a"]],
  ])("%s", (_name, kind, docs, expected) => {
    expect(paths(kind, docs)).toEqual(expected);
  });

  it("is stable for a long run of equal ranks and leaves its input alone", () => {
    const refs = Array.from({ length: 200 }, (_, i) => ({ path: `p${i}`, type: i % 3 === 0 ? "INVOICE" : "GENERIC" }));
    const before = refs.map((r) => r.path);
    const sorted = sortAttachmentRefs(refs, "BANK_PAYMENT").map((r) => r.path);
    expect(sorted).toEqual([...before.filter((_, i) => i % 3 === 0), ...before.filter((_, i) => i % 3 !== 0)]);
    expect(refs.map((r) => r.path)).toEqual(before);
  });
});

describe("adding a reference", () => {
  it.each([
    ["to a missing list", undefined, ["n.pdf"]],
    ["at the end", ["a.pdf"], ["a.pdf", "n.pdf"]],
    ["not when the path is there as a bare text", ["n.pdf"], ["n.pdf"]],
    ["not when the path is there with another type", [{ path: "n.pdf", type: "OTHERS" }], ["n.pdf"]],
  ])("%s", (_name, docs, expected) => {
    expect(withAttachmentRef(docs, { path: "n.pdf", type: "INVOICE" }).map((r) => r.path)).toEqual(expected);
  });
});

describe("required documents a record lacks", () => {
  const cfg = (documentType: string, isRequired: boolean | null, requiredFor?: string | null): DocumentConfig => ({
    mainType: "BANK_PAYMENT",
    documentType,
    isRequired,
    requiredFor,
  });
  const chequeOrTt = cfg("CHEQUE_COPY", true, "cheque, tt");

  it.each([
    ["required for cheque and TT: a TT record lacks it", [chequeOrTt], [], "TT", ["CHEQUE_COPY"]],
    ["required for cheque and TT: payment type in any case", [chequeOrTt], [], " tt ", ["CHEQUE_COPY"]],
    ["required for cheque and TT: not for CASH", [chequeOrTt], [], "CASH", []],
    ["required for cheque and TT: not for an empty payment type", [chequeOrTt], [], "", []],
    ["required for cheque and TT: not for a missing payment type", [chequeOrTt], [], undefined, []],
    ["required for every type when the list is empty", [cfg("INVOICE", true, "")], [], "", ["INVOICE"]],
    ["required for every type when the list is null", [cfg("INVOICE", true, null)], [], "CASH", ["INVOICE"]],
    ["required for every type when the list is only blanks and commas", [cfg("INVOICE", true, " , ")], [], "CASH", ["INVOICE"]],
    ["not required", [cfg("INVOICE", false), cfg("OTHERS", null)], [], "CASH", []],
    ["attached as an object", [cfg("INVOICE", true)], [{ path: "a", type: "INVOICE" }], "CASH", []],
    ["a bare text counts as GENERIC", [cfg("GENERIC", true), cfg("INVOICE", true)], ["old.jpg"], "CASH", ["INVOICE"]],
    [
      "in the order given, each type checked as a set",
      [cfg("PAYMENT_VOUCHER", true), cfg("CHEQUE_COPY", true), cfg("INVOICE", true)],
      [{ path: "a", type: "CHEQUE_COPY" }, { path: "b", type: "CHEQUE_COPY" }],
      "CHEQUE",
      ["PAYMENT_VOUCHER", "INVOICE"],
    ],
    ["no documents list at all", [cfg("INVOICE", true)], null, "CASH", ["INVOICE"]],
  ])("%s", (_name, configs, documents, paymentType, expected) => {
    expect(missingRequiredDocuments(configs, documents, paymentType).map((c) => c.documentType)).toEqual(expected);
  });
});
