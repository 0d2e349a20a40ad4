// The words of the revert confirmation: a voucher Tally already had is only cleared in VELK;
// otherwise they follow the flag (a reconciliation when the flag is not known).
export interface RevertTexts {
  title: string;
  description: string;
  button: string;
  busy: string;
  unit: string;
  destructive: boolean;
}

const CLEAR_ONLY = {
  button: "Clear in VELK",
  busy: "Clearing…",
  unit: "bank entry",
  destructive: false,
};

const BY_FLAG: Readonly<Record<string, RevertTexts>> = {
  BANK_RECO: {
    title: "Remove the reconciliation from Tally?",
    description: "This clears the bank date on the Tally voucher and restores the VELK flags. The voucher itself is not deleted.",
    button: "Un-reconcile in Tally",
    busy: "Reverting…",
    unit: "reconciliation",
    destructive: true,
  },
  PDC_ENTRY: {
    title: "Delete the PDC entry from Tally?",
    description: "This deletes the voucher posted for this PDC entry from Tally and restores the VELK flag. The payment stays in VELK.",
    button: "Delete from Tally",
    busy: "Reverting…",
    unit: "PDC entry",
    destructive: true,
  },
  BANK_ENTRY: {
    title: "Delete the bank entry from Tally?",
    description: "This deletes the bank entry voucher from Tally and restores the VELK flag. The entry stays in VELK.",
    button: "Delete from Tally",
    busy: "Reverting…",
    unit: "bank entry",
    destructive: true,
  },
};

export function revertTexts(lastStatus: string | null | undefined, flagKind: string | null | undefined): RevertTexts {
  if (lastStatus === "MATCHED") {
    return {
      ...CLEAR_ONLY,
      title: "Clear bank entry in VELK?",
      description: "This voucher was already in Tally and was not created by VELK. Only the VELK flag is cleared; the voucher stays in Tally.",
    };
  }
  if (lastStatus === "MATCHED_REVERTED") {
    return {
      ...CLEAR_ONLY,
      title: "Bank entry already cleared in VELK",
      description: "This voucher was already in Tally and was not created by VELK. Only the VELK flag was cleared; the voucher remains in Tally.",
    };
  }
  const kind = flagKind && Object.prototype.hasOwnProperty.call(BY_FLAG, flagKind) ? flagKind : "BANK_RECO";
  return BY_FLAG[kind];
}

// The line under the description: the recorded voucher, or the unit when no number is known.
export function revertVoucherLine(
  texts: Pick<RevertTexts, "unit">,
  lastPost: { voucherNumber?: string | null; voucherDate?: string | null } | null | undefined,
): string {
  if (!lastPost?.voucherNumber) return `The voucher recorded for this ${texts.unit}.`;
  const date = lastPost.voucherDate ? ` ${lastPost.voucherDate}` : "";
  return `Voucher ${lastPost.voucherNumber}${date} · ${texts.unit}`;
}
