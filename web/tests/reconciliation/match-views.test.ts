import { describe, expect, it } from "vitest";

import { readRecoLayout, COLUMN_IDS, DEFAULT_WIDTHS } from "@/lib/reconciliation/layout";
import { detailLabel, detailValue, fieldRows, recordTitle, RECORD_ORDER, STATEMENT_ORDER } from "@/lib/reconciliation/record-fields";
import type { MatchProposal } from "@/lib/reconciliation/types";
import { autoItemText, conflictCandidateText, groundRows, previewRow, previewSummary, sharedEntryWarnings } from "@/lib/reconciliation/why-matched";

const line = { id: "7", valueDate: "2025-01-10T00:00:00.000Z", txnType: "Debit", chequeNo: "000123", debit: 100, credit: null, description: "CHQ PAID ACME" };
const proposal = (p: Partial<MatchProposal>): Partial<MatchProposal> => ({
  statementId: "7", entityType: "BANK_PAYMENT", entityId: "5", matchType: "AUTO_CHEQUE", amountDiff: 0, dateDiffDays: 0, bankRef: null,
  entryAmount: 100, entryChequeNo: "123", entryDate: "2025-01-10", entryRef: null, entrySlNo: "12", entryParty: "ACME", reason: null, ...p,
});
const tones = (p: Partial<MatchProposal>, s: object | null = line) => Object.fromEntries(groundRows(p, s).map((r) => [r.label, r.tone]));

describe("why it matched", () => {
  it.each([
    ["equal after zeros", {}, { Chq: "ok", Amt: "ok", Date: "ok", Ref: "warn" }],
    ["different cheque", { entryChequeNo: "124" }, { Chq: "bad" }],
    ["no entry cheque", { entryChequeNo: null }, { Chq: "mute" }],
    ["amount off by a cent", { entryAmount: 100.01 }, { Amt: "bad" }],
    ["float residue is no difference", { entryAmount: 16.01 - 6.01 + 90 }, { Amt: "ok" }],
    ["no entry amount", { entryAmount: null }, { Amt: "mute" }],
    ["3 days apart", { dateDiffDays: 3 }, { Date: "ok" }],
    ["4 days apart", { dateDiffDays: 4 }, { Date: "warn" }],
    ["no entry date", { entryDate: null }, { Date: "mute" }],
    ["transfer with a bank ref", { matchType: "AUTO_TRANSFER", bankRef: "X1" }, { Ref: "ok" }],
    ["cheque with a bank ref", { bankRef: "X1" }, { Ref: "mute" }],
    ["deposit", { entityType: "BANK_DEPOSIT" }, { Ref: "mute" }],
  ])("%s", (_, p, want) => expect(tones(proposal(p))).toMatchObject(want));

  it("shows the texts of each side", () => {
    const rows = groundRows(proposal({ dateDiffDays: 2, bankRef: "R9", entryRef: "INV-1" }), line);
    expect(rows.map((r) => [r.statement, r.entry])).toEqual([
      ["000123", "123 · 0-padded"],
      ["100.00", "100.00"],
      ["10/01/25", "10/01/25 (→ 2d)"],
      ["REF R9", "REF INV-1"],
    ]);
    const dep = groundRows(proposal({ entityType: "BANK_DEPOSIT", entryChequeNo: null, dateDiffDays: 0 }), { ...line, chequeNo: null });
    expect(dep.map((r) => [r.statement, r.entry])).toEqual([["No cheque", "Transfer"], ["100.00", "100.00"], ["10/01/25", "10/01/25 (=)"], ["Deposit · date+amt", "Deposit · date+amt"]]);
  });

  it("a proposal with nothing but its line id still gives four rows", () => {
    expect(groundRows({ statementId: "x" }, null).map((r) => r.tone)).toEqual(["mute", "mute", "mute", "warn"]);
  });
});

describe("preview texts", () => {
  it.each([
    [{ pending: [1, 2], ignorable: [] }, "2 pending · 0 ignored. Anything"],
    [{ pending: [], ignorable: [{ ignoreCategory: "CASH_DEPOSIT" }, { ignoreCategory: "BANK_CHARGE" }] }, "0 pending · 2 ignored (1 cash deposit, 1 charge). Anything"],
    [{ pending: [1], ignorable: [{ ignoreCategory: "X" }, { ignoreCategory: "Y" }] }, "1 pending · 2 ignored (0 cash deposits, 2 charges). Anything"],
    [{ pending: "junk" }, "0 pending · 0 ignored. Anything"],
    [null, "0 pending · 0 ignored. Anything"],
  ])("summary of %j", (p, start) => expect(previewSummary(p)).toMatch(new RegExp(`^${start.replace(/[()]/g, "\\$&")}`)));

  it.each([
    [{}, "10/01/25 · Chq → BP #12 ACME"],
    [{ matchType: "AUTO_TRANSFER", entrySlNo: null, entityType: "BANK_RECEIPT" }, "10/01/25 · Transfer → BR ACME"],
  ])("auto item %j", (p, want) => expect(autoItemText(proposal(p), line)).toBe(want));

  it.each([
    [{ amountDiff: -0.01, dateDiffDays: 0 }, "Candidate: BP #12 ACME · Δ −0.01 AED"],
    [{ amountDiff: 10, dateDiffDays: 2 }, "Candidate: BP #12 ACME · Δ +10.00 AED · 2d apart"],
  ])("conflict candidate %j", (p, want) => expect(conflictCandidateText(proposal(p))).toBe(want));

  it.each<[string, Partial<MatchProposal>[], (string | null)[]]>([
    ["each entry proposed once", [proposal({}), proposal({ statementId: "8", entityId: "6" }), proposal({ statementId: "9", entityType: "BANK_RECEIPT" })], [null, null, null]],
    [
      "a cheque presented again: one payment proposed for two lines",
      [proposal({}), proposal({ statementId: "8", entityId: "6" }), proposal({ statementId: "9" })],
      ["BP #12 ACME is also proposed for match 3 (cheque 123 presented again?): an entry reconciles one line — confirm only one.", null, "BP #12 ACME is also proposed for match 1 (cheque 123 presented again?): an entry reconciles one line — confirm only one."],
    ],
    ["proposals without an entry", [proposal({ entityId: "" }), proposal({ statementId: "8", entityId: "" })], [null, null]],
  ])("warns on proposals sharing an entry: %s", (_name, auto, want) => expect(sharedEntryWarnings(auto)).toEqual(want));

  it("a preview row links the line as a manual match for a conflict, nothing written", () => {
    const r = previewRow(proposal({ matchType: "CONFLICT", amountDiff: 2 }), line as never, new Date("2025-02-01T00:00:00Z"));
    expect(r.link).toMatchObject({ id: "preview-7", statementId: "7", entityType: "BANK_PAYMENT", entityId: "5", matchType: "MANUAL", amountDiff: 2, batchId: "", createdBy: null, createdAt: "2025-02-01T00:00:00.000Z" });
    expect(previewRow(proposal({}), null).link?.matchType).toBe("AUTO_CHEQUE");
  });
});

describe("record detail rows", () => {
  it("puts known keys first, the rest in their own order, and hides bookkeeping and empty values", () => {
    const rec = { zeta: "z", id: 4, amount: 1200.5, status: "X", pvNo: "PV-1", remarks: "", favoredTo: "ACME", importBatchId: "b1", documents: [], year: 2025 };
    expect(fieldRows(rec, RECORD_ORDER).map((r) => r.label)).toEqual(["PV No", "Party", "Amount", "Zeta", "Import Batch Id"]);
    expect(fieldRows(line, STATEMENT_ORDER).map((r) => r.key)).toEqual(["valueDate", "description", "chequeNo", "txnType", "debit"]);
  });

  it.each([
    ["amount", 1200.5, "AED 1,200.50"],
    ["debit", "75", "AED 75.00"],
    ["balance", "n/a", "n/a"],
    ["slNo", 12, "12"],
    ["rate", 1.5, "1.50"],
    ["pvDate", "2025-03-04", "04/03/25"],
    ["valueDate", "2025-03-04T00:00:00.000Z", "04/03/25"],
    ["ref", "2025-99-99 x", "2025-99-99 x"],
    ["party", true, "true"],
  ])("%s %j reads %j", (key, value, want) => expect(detailValue(key, value).replace(/\u00a0/g, " ")).toBe(want));

  it.each([
    ["txnType", "Side"],
    ["realizationDate", "Realized Date"],
    ["importBatchId", "Import Batch Id"],
    ["sourceFile", "Source File"],
    ["vat2Amount", "Vat2 Amount"],
  ])("%s is labelled %s", (key, want) => expect(detailLabel(key)).toBe(want));

  it.each([
    [null, undefined, "Entry"],
    [{ slNo: 4, pvNo: "" }, undefined, "4"],
    [{ pvNo: "PV-9", slNo: 4 }, undefined, "PV-9"],
    [{ amount: 5 }, undefined, "Entry"],
    [{ pvNo: "PV-9" }, "Matched Payment", "Matched Payment"],
  ])("title of %j", (rec, title, want) => expect(recordTitle(rec, title)).toBe(want));
});

describe("stored table layout", () => {
  it.each([
    ["nothing stored", null, COLUMN_IDS],
    ["no known id", { settings: { columnOrder: ["x", 3] } }, COLUMN_IDS],
    ["stored order, unknown dropped, missing appended", { settings: { columnOrder: ["status", "bogus", "debit", 7, "status"] } }, ["status", "debit", ...COLUMN_IDS.filter((c) => c !== "status" && c !== "debit")]],
  ])("order: %s", (_, stored, want) => expect(readRecoLayout(stored).columnOrder).toEqual(want));

  it("takes stored widths that are numbers for known columns only", () => {
    const got = readRecoLayout({ settings: { columnSizing: { description: 500, debit: "wide", ghost: 90 } } }).columnSizing;
    expect(got).toEqual({ ...DEFAULT_WIDTHS, description: 500 });
    expect(readRecoLayout({ settings: { columnSizing: [1, 2] } }).columnSizing).toEqual(DEFAULT_WIDTHS);
  });
});
