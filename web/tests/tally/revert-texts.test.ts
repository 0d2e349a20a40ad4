import { describe, expect, it } from "vitest";

import { revertTexts, revertVoucherLine } from "@/lib/tally";

describe("the revert confirmation", () => {
  it.each<[string, string | null, string | null, string, string, string, boolean]>([
    ["a matched bank entry is only cleared in VELK", "MATCHED", "BANK_ENTRY", "Clear bank entry in VELK?", "Clear in VELK", "Clearing…", false],
    ["matched wins over the flag", "MATCHED", "BANK_RECO", "Clear bank entry in VELK?", "Clear in VELK", "Clearing…", false],
    ["already cleared", "MATCHED_REVERTED", "BANK_ENTRY", "Bank entry already cleared in VELK", "Clear in VELK", "Clearing…", false],
    ["a reconciliation", "SUCCESS", "BANK_RECO", "Remove the reconciliation from Tally?", "Un-reconcile in Tally", "Reverting…", true],
    ["a PDC entry", null, "PDC_ENTRY", "Delete the PDC entry from Tally?", "Delete from Tally", "Reverting…", true],
    ["a bank entry", "EXISTS", "BANK_ENTRY", "Delete the bank entry from Tally?", "Delete from Tally", "Reverting…", true],
    ["no flag reads as a reconciliation", null, null, "Remove the reconciliation from Tally?", "Un-reconcile in Tally", "Reverting…", true],
    ["an inherited name is no flag", null, "constructor", "Remove the reconciliation from Tally?", "Un-reconcile in Tally", "Reverting…", true],
  ])("%s", (_name, status, flag, title, button, busy, destructive) => {
    const texts = revertTexts(status, flag);
    expect([texts.title, texts.button, texts.busy, texts.destructive]).toEqual([title, button, busy, destructive]);
  });

  it.each<[string, string, { voucherNumber?: string | null; voucherDate?: string | null } | null, string]>([
    ["a recorded voucher with its date", "BANK_ENTRY", { voucherNumber: "58", voucherDate: "20240115" }, "Voucher 58 20240115 · bank entry"],
    ["a recorded voucher without a date", "PDC_ENTRY", { voucherNumber: "7" }, "Voucher 7 · PDC entry"],
    ["no last post yet", "BANK_RECO", null, "The voucher recorded for this reconciliation."],
    ["a last post without a number", "BANK_ENTRY", { voucherNumber: "" }, "The voucher recorded for this bank entry."],
  ])("%s", (_name, flag, lastPost, line) => {
    expect(revertVoucherLine(revertTexts(null, flag), lastPost)).toBe(line);
  });
});
