import { describe, expect, it } from "vitest";

import type { TallyPostResult } from "@/lib/api/types/tally";
import { flagAfterResult, postOutcome, type PostOutcome } from "@/lib/tally";

const success = (text: string): PostOutcome => ({ success: true, flagError: null, toast: { kind: "success", text }, dialogError: null });

describe("applying a post or revert answer", () => {
  it.each<[string, TallyPostResult, PostOutcome]>([
    ["posted", { status: "SUCCESS", voucherNumber: "58" }, success("Posted to Tally as voucher 58")],
    ["posted without a number leaves no trailing blank", { status: "SUCCESS", voucherNumber: null }, success("Posted to Tally as voucher")],
    ["already in Tally", { status: "EXISTS", voucherNumber: "12" }, success("Tally already has voucher 12")],
    ["reverted with a warning", { status: "REVERTED", voucherNumber: "9", warnings: ["Bank date cleared"] }, success("Bank date cleared")],
    ["reverted with a number", { status: "REVERTED", voucherNumber: "9", warnings: [] }, success("Removed from Tally (voucher 9)")],
    ["reverted without a number", { status: "REVERTED" }, success("Removed from Tally")],
    ["matched and cleared", { status: "MATCHED_REVERTED" }, success("VELK flag cleared; voucher stays in Tally")],
    ["matched and cleared with a warning", { status: "MATCHED_REVERTED", warnings: ["Left in Tally"] }, success("Left in Tally")],
    [
      "reconciliation marks not supported",
      { status: "RECON_WRITE_UNSUPPORTED" },
      { success: false, flagError: null, toast: { kind: "warning", text: "This Tally build cannot accept reconciliation marks" }, dialogError: "Tally returned RECON_WRITE_UNSUPPORTED with no reason" },
    ],
    [
      "reconciliation marks not supported, with the server's words",
      { status: "RECON_WRITE_UNSUPPORTED", error: "Tally 6.6 only" },
      { success: false, flagError: null, toast: { kind: "warning", text: "Tally 6.6 only" }, dialogError: "Tally 6.6 only" },
    ],
    [
      "an unknown status without a reason",
      { status: "TIMEOUT" },
      { success: false, flagError: "Tally returned TIMEOUT with no reason", toast: { kind: "error", text: "Tally returned TIMEOUT with no reason" }, dialogError: "Tally returned TIMEOUT with no reason" },
    ],
    [
      "a failure with a reason",
      { status: "FAILED", error: "Ledger missing" },
      { success: false, flagError: "Ledger missing", toast: { kind: "error", text: "Ledger missing" }, dialogError: "Ledger missing" },
    ],
  ])("%s", (_name, result, outcome) => {
    expect(postOutcome(result)).toEqual(outcome);
  });
});

describe("the flag after an answer without the updated record", () => {
  it.each<[string, boolean | null]>([
    ["SUCCESS", true],
    ["EXISTS", true],
    ["REVERTED", false],
    ["MATCHED_REVERTED", false],
    ["RECON_WRITE_UNSUPPORTED", null],
    ["BLOCKED", null],
    ["", null],
  ])("%j → %s", (status, flag) => {
    expect(flagAfterResult(status)).toBe(flag);
  });
});
