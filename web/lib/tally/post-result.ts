// What a Tally post or revert answer means for the flag, the toast and the open dialog.
import type { TallyPostResult } from "@/lib/server-api";

export interface PostOutcome {
  success: boolean;
  // The flag's error after the answer: null clears it.
  flagError: string | null;
  toast: { kind: "success" | "warning" | "error"; text: string };
  // Shown in the open dialog when the answer is no success.
  dialogError: string | null;
}

// Texts that end in a voucher number leave no trailing blank when there is none.
const withNumber = (text: string, number: unknown) =>
  `${text} ${typeof number === "string" || typeof number === "number" ? number : ""}`.trim();

export function failureText(result: Pick<TallyPostResult, "status" | "error">): string {
  return result.error ? result.error : `Tally returned ${result.status} with no reason`;
}

export function postOutcome(result: TallyPostResult): PostOutcome {
  const first = result.warnings?.find((w) => typeof w === "string" && w !== "");
  const ok = (text: string): PostOutcome => ({ success: true, flagError: null, toast: { kind: "success", text }, dialogError: null });
  switch (result.status) {
    case "SUCCESS":
      return ok(withNumber("Posted to Tally as voucher", result.voucherNumber));
    case "EXISTS":
      return ok(withNumber("Tally already has voucher", result.voucherNumber));
    case "REVERTED":
      return ok(first ?? (result.voucherNumber ? `Removed from Tally (voucher ${result.voucherNumber})` : "Removed from Tally"));
    case "MATCHED_REVERTED":
      return ok(first ?? "VELK flag cleared; voucher stays in Tally");
    case "RECON_WRITE_UNSUPPORTED": {
      const text = result.error ? result.error : "This Tally build cannot accept reconciliation marks";
      return { success: false, flagError: null, toast: { kind: "warning", text }, dialogError: failureText(result) };
    }
    default: {
      const text = failureText(result);
      return { success: false, flagError: text, toast: { kind: "error", text }, dialogError: text };
    }
  }
}

// The flag's state after a successful answer, for answers that carry no updated record: posted or
// found in Tally leaves it set, a revert clears it. Null when the answer says nothing about it.
export function flagAfterResult(status: string): boolean | null {
  switch (status) {
    case "SUCCESS":
    case "EXISTS":
      return true;
    case "REVERTED":
    case "MATCHED_REVERTED":
      return false;
    default:
      return null;
  }
}
