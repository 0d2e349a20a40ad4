import { describe, expect, it } from "vitest";

import type { TallyVoucherPreview, VoucherLine } from "@/lib/api/types/tally";
import {
  AMOUNT_ERROR,
  DATE_ERROR,
  buildVoucherOverrides,
  carryVoucherEdits,
  editableVoucherDate,
  initialVoucherEdits,
  partyLine,
  readVoucherDate,
  voucherBadge,
  voucherTotals,
  type LineEdit,
  type VoucherEdits,
} from "@/lib/tally";

describe("the preview's date as eight digits", () => {
  it.each<[string | null, string]>([
    ["20240115", "20240115"],
    ["15/01/24", "20240115"],
    ["15/01/2024", "20240115"],
    ["5/1/24", "20240105"],
    ["05/1/2024", "20240105"],
    [" 15/01/24 ", "20240115"],
    ["2024-01-15", "2024-01-15"],
    ["15-01-24", "15-01-24"],
    ["15/01/124", "15/01/124"],
    ["", ""],
    [null, ""],
  ])("%j → %j", (previewDate, edited) => {
    expect(editableVoucherDate(previewDate)).toBe(edited);
  });
});

describe("a typed voucher date", () => {
  it.each<[string, string | null]>([
    ["20240115", "20240115"],
    [" 20240115 ", "20240115"],
    ["2024-01-15", "20240115"],
    ["20240229", "20240229"],
    ["19000101", "19000101"],
    ["2024-02-30", null],
    ["20230229", null],
    ["20241301", null],
    ["20240100", null],
    ["18991231", null],
    ["1899-12-31", null],
    ["2024115", null],
    ["15/01/24", null],
    ["2024-1-15", null],
    ["", null],
  ])("%j → %j", (typed, read) => {
    expect(readVoucherDate(typed)).toBe(read);
  });
});

const line = (ledger: string, amount: number, side: "Debit" | "Credit", editable = false): VoucherLine => ({ ledger, amount, side, editable });

describe("voucher totals", () => {
  it.each<[string, VoucherLine[], LineEdit[], { debit: number; credit: number; difference: number; balanced: boolean }]>([
    ["balanced", [line("Party", 100, "Debit"), line("Bank", 100, "Credit")], [], { debit: 100, credit: 100, difference: 0, balanced: true }],
    ["no lines", [], [], { debit: 0, credit: 0, difference: 0, balanced: true }],
    ["cents add up without drift", [line("A", 0.1, "Debit"), line("B", 0.2, "Debit"), line("C", 0.3, "Credit")], [], { debit: 0.3, credit: 0.3, difference: 0, balanced: true }],
    ["an edited amount counts instead of the line's", [line("Party", 100, "Debit"), line("Bank", 100, "Credit", true)], [{ index: 1, ledger: "Bank", amount: "90.5" }], { debit: 100, credit: 90.5, difference: 9.5, balanced: false }],
    ["zero, negative and unreadable amounts do not count", [line("A", 50, "Debit"), line("B", -5, "Credit"), line("C", 0, "Credit"), line("D", 7, "Credit", true)], [{ index: 3, ledger: "D", amount: "abc" }], { debit: 50, credit: 0, difference: 50, balanced: false }],
    ["any side other than Debit is credit", [line("A", 20, "Debit"), { ...line("B", 20, "Credit"), side: "credit" as "Credit" }], [], { debit: 20, credit: 20, difference: 0, balanced: true }],
    ["credit above debit gives a negative difference", [line("A", 10, "Debit"), line("B", 10.01, "Credit")], [], { debit: 10, credit: 10.01, difference: -0.01, balanced: false }],
  ])("%s", (_name, lines, edits, totals) => {
    expect(voucherTotals(lines, edits)).toEqual(totals);
  });
});

describe("voucher card", () => {
  it.each<[string, string]>([
    ["Receipt", "RCPT"],
    ["Bank Journal", "JRNL"],
    ["Contra", "CONT"],
    ["TT Payment", "TT"],
    ["Payment", "CHQ"],
    ["", "CHQ"],
  ])("%j gets the badge %s", (type, badge) => {
    expect(voucherBadge(type)).toBe(badge);
  });

  it("names the first debit line as the party, else the first line", () => {
    expect(partyLine([line("Bank", 1, "Credit"), line("Party", 1, "Debit")])?.ledger).toBe("Party");
    expect(partyLine([line("Bank", 1, "Credit"), line("Other", 1, "Credit")])?.ledger).toBe("Bank");
    expect(partyLine([])).toBeUndefined();
  });
});

const preview = (change: Partial<TallyVoucherPreview> = {}): TallyVoucherPreview => ({
  flagKind: "BANK_ENTRY",
  voucherType: "Payment",
  voucherNumber: null,
  date: "20240115",
  reference: "PV 12",
  narration: null,
  lines: [line("ACME", 1000, "Debit"), line("Bank Charges", 25, "Debit", true), line("Main Bank", 1025, "Credit")],
  warnings: [],
  willBeBlocked: false,
  guardErrors: [],
  ...change,
});

describe("the edit state starts from the preview", () => {
  it("holds the editable lines by their place in the whole list, the date as eight digits and empty texts for missing fields", () => {
    expect(initialVoucherEdits(preview({ date: "15/01/24" }))).toEqual({
      date: "20240115",
      voucherNumber: "",
      reference: "PV 12",
      narration: "",
      lines: [{ index: 1, ledger: "Bank Charges", amount: "25" }],
    });
  });
});

describe("the overrides sent on confirm", () => {
  const edited = (p: TallyVoucherPreview, change: Partial<VoucherEdits>) => buildVoucherOverrides(p, { ...initialVoucherEdits(p), ...change });

  it.each<[string, TallyVoucherPreview, Partial<VoucherEdits>, ReturnType<typeof buildVoucherOverrides>]>([
    ["nothing changed sends no overrides", preview(), {}, { ok: true }],
    ["a short-date preview sends its eight digits even unchanged", preview({ date: "15/01/24" }), {}, { ok: true, overrides: { date: "20240115" } }],
    ["a padded short date is accepted", preview({ date: "5/1/24" }), {}, { ok: true, overrides: { date: "20240105" } }],
    ["a date typed as yyyy-mm-dd is sent as eight digits", preview(), { date: "2024-01-20" }, { ok: true, overrides: { date: "20240120" } }],
    ["the same day typed as yyyy-mm-dd sends no date", preview(), { date: "2024-01-15" }, { ok: true }],
    ["a day that does not exist is refused", preview(), { date: "2024-02-30" }, { ok: false, error: DATE_ERROR }],
    ["a preview date that cannot be read must be corrected", preview({ date: "someday" }), {}, { ok: false, error: DATE_ERROR }],
    [
      "a changed line is sent by its place in the whole list",
      preview(),
      { lines: [{ index: 1, ledger: " Charges 2 ", amount: "30" }] },
      { ok: true, overrides: { lines: [{ index: 1, ledger: "Charges 2", amount: 30 }] } },
    ],
    [
      "a blank ledger keeps the preview's ledger",
      preview(),
      { lines: [{ index: 1, ledger: "  ", amount: "30" }] },
      { ok: true, overrides: { lines: [{ index: 1, ledger: "Bank Charges", amount: 30 }] } },
    ],
    ["an unchanged line with blanks around its ledger is no change", preview(), { lines: [{ index: 1, ledger: "Bank Charges ", amount: "25.00" }] }, { ok: true }],
    ["an amount of zero is refused", preview(), { lines: [{ index: 1, ledger: "Bank Charges", amount: "0" }] }, { ok: false, error: AMOUNT_ERROR }],
    ["an empty amount is refused", preview(), { lines: [{ index: 1, ledger: "Bank Charges", amount: "" }] }, { ok: false, error: AMOUNT_ERROR }],
    ["an amount that is no number is refused", preview(), { lines: [{ index: 1, ledger: "Bank Charges", amount: "1,5" }] }, { ok: false, error: AMOUNT_ERROR }],
    [
      "texts are sent when they differ, missing ones counting as empty",
      preview(),
      { narration: "Paid rent", reference: "PV 12", voucherNumber: "" },
      { ok: true, overrides: { narration: "Paid rent" } },
    ],
    [
      "clearing a reference sends the empty text",
      preview(),
      { reference: "", voucherNumber: "77" },
      { ok: true, overrides: { reference: "", voucherNumber: "77" } },
    ],
    ["a local-only preview confirms without overrides", preview({ localOnly: true, date: "bad" }), { narration: "x" }, { ok: true }],
  ])("%s", (_name, p, change, outcome) => {
    expect(edited(p, change)).toEqual(outcome);
  });
});

describe("the user's edits carried over the voucher read again after its record changed", () => {
  const first = preview({ narration: "Paid to ACME" });
  const edited = (change: Partial<VoucherEdits>) => ({ ...initialVoucherEdits(first), ...change });
  const charges = (ledger: string, amount: string): LineEdit[] => [{ index: 1, ledger, amount }];
  it.each<[string, VoucherEdits, TallyVoucherPreview, Partial<VoucherEdits>, string[]]>([
    ["an edited narration stays over the new voucher's, whose other fields come in", edited({ narration: "Rent for March" }), preview({ narration: "Paid to ACME Ltd", reference: "PV 13" }), { narration: "Rent for March", reference: "PV 13" }, ["Narration"]],
    ["nothing edited: the new voucher whole", edited({}), preview({ narration: "Paid to ACME Ltd", date: "20240116" }), { narration: "Paid to ACME Ltd", date: "20240116" }, []],
    ["an edit the new voucher now agrees with is no longer named", edited({ narration: "Paid to ACME Ltd" }), preview({ narration: "Paid to ACME Ltd" }), { narration: "Paid to ACME Ltd" }, []],
    ["an edited line stays; an untouched one follows", edited({ lines: charges("Bank Fees", "30") }), preview({ lines: [line("ACME", 2000, "Debit"), line("Bank Charges", 40, "Debit", true), line("Main Bank", 2040, "Credit")] }), { lines: charges("Bank Fees", "30") }, ["Line 2"]],
  ])("%s", (_name, edits, after, expected, kept) => {
    const carried = carryVoucherEdits(first, edits, after);
    expect(carried.edits).toEqual({ ...initialVoucherEdits(after), ...expected });
    expect(carried.kept).toEqual(kept);
  });
});
