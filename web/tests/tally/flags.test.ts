import { describe, expect, it } from "vitest";

import {
  FLAG_LABELS,
  TALLY_FLAGS,
  flagLabel,
  isFlagBlocked,
  isFlagSet,
  isPostDatedCheque,
  tallyFlagBlockReason,
  tallyFlagKey,
} from "@/lib/tally";

describe("isFlagSet", () => {
  it.each<[unknown, boolean]>([
    [true, true],
    ["Yes", true],
    ["yes", true],
    ["ok", true],
    ["OK", true],
    [" Y ", true],
    ["true", true],
    ["TRUE", true],
    ["1", true],
    [false, false],
    ["No", false],
    ["", false],
    ["  ", false],
    ["0", false],
    ["yess", false],
    [null, false],
    [undefined, false],
    [1, false],
    [{}, false],
  ])("%j → %s", (value, set) => {
    expect(isFlagSet(value)).toBe(set);
  });
});

describe("flag catalogue", () => {
  it.each([
    ["PDC_ENTRY", "pdcEntry", "PDC ENTRY", ["BANK_PAYMENT"], "PDC entry"],
    ["BANK_ENTRY", "bankEntry", "BANK ENTRY", ["BANK_PAYMENT", "BANK_RECEIPT"], "bank entry"],
    ["BANK_RECO", "bankReconciled", "BANK RECO", ["BANK_PAYMENT", "BANK_RECEIPT"], "bank reconciliation"],
  ])("%s", (kind, field, columnLabel, recordKinds, label) => {
    expect(TALLY_FLAGS.find((f) => f.kind === kind)).toEqual({ kind, field, columnLabel, recordKinds });
    expect(flagLabel(kind)).toBe(label);
    expect(FLAG_LABELS[kind as keyof typeof FLAG_LABELS]).toBe(label);
  });

  it("shows an unknown flag by its own text, inherited names included", () => {
    expect(flagLabel("SALARY")).toBe("SALARY");
    expect(flagLabel("constructor")).toBe("constructor");
  });

  it("keys busy state by record and flag", () => {
    expect(tallyFlagKey(42, "BANK_ENTRY")).toBe("42|BANK_ENTRY");
    expect(tallyFlagKey("a1", "PDC_ENTRY")).toBe("a1|PDC_ENTRY");
  });
});

// A cheque with PV date 1 January and cheque date 15 January, as the server stores them.
const pdcCheque = {
  paymentType: "CHEQUE",
  pvDate: "2025-01-01T00:00:00.000Z",
  chequeDate: "2025-01-15T00:00:00.000Z",
  chequeNo: "000123",
};

describe("post-dated cheques", () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ["cheque date after PV date", pdcCheque, true],
    ["type in lower case", { ...pdcCheque, paymentType: "cheque" }, true],
    ["plain day texts", { paymentType: "CHEQUE", pvDate: "2025-01-01", chequeDate: "2025-01-02" }, true],
    ["same day", { ...pdcCheque, chequeDate: "2025-01-01T00:00:00.000Z" }, false],
    ["same day, late in UTC", { ...pdcCheque, pvDate: "2025-01-01", chequeDate: "2025-01-01T23:30:00Z" }, false],
    ["cheque date earlier", { ...pdcCheque, chequeDate: "2024-12-31" }, false],
    ["TT", { ...pdcCheque, paymentType: "TT" }, false],
    ["empty type", { ...pdcCheque, paymentType: "" }, false],
    ["no PV date", { ...pdcCheque, pvDate: "" }, false],
    ["blank cheque date", { ...pdcCheque, chequeDate: "  " }, false],
    ["unreadable cheque date", { ...pdcCheque, chequeDate: "15/01/25" }, false],
  ])("%s: %s", (_name, record, postDated) => {
    expect(isPostDatedCheque(record)).toBe(postDated);
  });
});

describe("what blocks a payment flag", () => {
  const tt = { paymentType: "TT", pvDate: "2025-02-01" };
  const cash = { paymentType: "cash", pvDate: "2025-02-01", chequeNo: "12", chequeDate: "2025-02-01" };
  it.each<[string, string, Record<string, unknown>, string | null]>([
    ["PDC entry of a post-dated cheque", "PDC_ENTRY", pdcCheque, null],
    ["bank entry before the PDC entry", "BANK_ENTRY", pdcCheque, "Post the PDC entry first"],
    ["bank entry after the PDC entry, not realised", "BANK_ENTRY", { ...pdcCheque, pdcEntry: "Yes" }, "Add the realized date first"],
    ["bank entry after the PDC entry, realised", "BANK_ENTRY", { ...pdcCheque, pdcEntry: "Yes", realizedDate: "2025-01-20" }, null],
    ["PDC entry of a TT payment", "PDC_ENTRY", tt, "Only a cheque payment dated before its cheque date needs a PDC entry"],
    ["PDC entry of a cheque dated on its PV date", "PDC_ENTRY", { ...pdcCheque, chequeDate: pdcCheque.pvDate }, "Only a cheque payment dated before its cheque date needs a PDC entry"],
    ["bank entry of a TT needs only the PV date", "BANK_ENTRY", tt, null],
    ["bank entry of a TT without a PV date", "BANK_ENTRY", { paymentType: "TT" }, "Add the PV date first"],
    ["bank entry with a blank PV date", "BANK_ENTRY", { paymentType: "TT", pvDate: " " }, "Add the PV date first"],
    ["bank entry of a cash payment", "BANK_ENTRY", cash, null],
    ["cash without a cheque number", "BANK_ENTRY", { ...cash, chequeNo: "" }, "Add the cheque / cash count no first"],
    ["cash without a cheque date", "BANK_ENTRY", { ...cash, chequeDate: null }, "Add the cheque date first"],
    ["a cheque dated before its PV date needs no cheque number", "BANK_ENTRY", { paymentType: "CHEQUE", pvDate: "2025-02-01" }, null],
    ["bank reco before the bank entry", "BANK_RECO", { ...tt, realizedDate: "2025-02-02" }, "Post the bank entry first"],
    ["bank reco without a realized date", "BANK_RECO", { ...tt, bankEntry: "Yes" }, "Add the realized date first"],
    ["bank reco ready", "BANK_RECO", { ...tt, bankEntry: "ok", realizedDate: "2025-02-02" }, null],
    ["bank entry given as a row's true", "BANK_RECO", { ...tt, bankEntry: true, realizedDate: "2025-02-02" }, null],
    ["an unknown flag", "SALARY", tt, "Unknown flag"],
  ])("%s", (_name, flag, record, reason) => {
    expect(tallyFlagBlockReason("BANK_PAYMENT", flag, record)).toBe(reason);
  });
});

describe("what blocks a receipt flag", () => {
  it.each<[string, string, Record<string, unknown>, string | null]>([
    ["bank entry with a realization date", "BANK_ENTRY", { realizationDate: "2025-03-01" }, null],
    ["bank entry with a realized date only", "BANK_ENTRY", { realizedDate: "2025-03-01" }, null],
    ["bank entry with a blank realization date falls to the realized date", "BANK_ENTRY", { realizationDate: " ", realizedDate: "2025-03-01" }, null],
    ["bank entry without a realization date", "BANK_ENTRY", {}, "Add the realization date first"],
    ["bank reco before the bank entry", "BANK_RECO", { realizationDate: "2025-03-01" }, "Post the bank entry first"],
    ["bank reco without a realization date", "BANK_RECO", { bankEntry: "Yes" }, "Add the realization date first"],
    ["bank reco ready", "BANK_RECO", { bankEntry: "Yes", realizationDate: "2025-03-01" }, null],
    ["no PDC entry on receipts", "PDC_ENTRY", { realizationDate: "2025-03-01" }, "Unknown flag"],
  ])("%s", (_name, flag, record, reason) => {
    expect(tallyFlagBlockReason("BANK_RECEIPT", flag, record)).toBe(reason);
  });
});

describe("a set flag is never blocked", () => {
  it.each<[string, string, string, Record<string, unknown>, unknown, boolean]>([
    ["an unposted bank entry that lacks the PDC entry", "BANK_PAYMENT", "BANK_ENTRY", pdcCheque, "", true],
    ["the same flag set can be reverted", "BANK_PAYMENT", "BANK_ENTRY", pdcCheque, "Yes", false],
    ["a posted PDC entry on a record no longer post-dated", "BANK_PAYMENT", "PDC_ENTRY", { paymentType: "TT" }, "OK", false],
    ["a receipt reco that lost its realization date", "BANK_RECEIPT", "BANK_RECO", { bankEntry: "Yes" }, true, false],
    ["an unset flag with nothing missing", "BANK_RECEIPT", "BANK_ENTRY", { realizationDate: "2025-03-01" }, "No", false],
  ])("%s", (_name, kind, flag, record, value, blocked) => {
    expect(isFlagBlocked(kind, flag, record, value)).toBe(blocked);
  });
});
