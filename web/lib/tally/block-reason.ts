// What a record must have before a Tally flag can be posted. A set flag is never blocked by
// these: it can always be reverted.
import { readRecordDate } from "@/lib/documents/record-date";

import { isFlagSet } from "./flags";

type FlagRecord = Readonly<Record<string, unknown>>;

// Present means a text that is not blank (a row's Date counts too).
function isPresent(value: unknown): boolean {
  if (value instanceof Date) return !Number.isNaN(value.getTime());
  return typeof value === "string" && value.trim() !== "";
}

const upper = (value: unknown) => (typeof value === "string" ? value.trim().toUpperCase() : "");

export function isPostDatedCheque(record: FlagRecord): boolean {
  if (upper(record.paymentType) !== "CHEQUE") return false;
  if (!isPresent(record.pvDate) || !isPresent(record.chequeDate)) return false;
  const pv = readRecordDate(record.pvDate);
  const cheque = readRecordDate(record.chequeDate);
  return pv !== null && cheque !== null && cheque.getTime() > pv.getTime();
}

export function tallyFlagBlockReason(kind: string, flag: string, record: FlagRecord): string | null {
  if (kind === "BANK_PAYMENT") return paymentReason(flag, record);
  const realization = isPresent(record.realizationDate) ? record.realizationDate : record.realizedDate;
  switch (flag) {
    case "BANK_ENTRY":
      return isPresent(realization) ? null : "Add the realization date first";
    case "BANK_RECO":
      if (!isFlagSet(record.bankEntry)) return "Post the bank entry first";
      return isPresent(realization) ? null : "Add the realization date first";
    default:
      return "Unknown flag";
  }
}

function paymentReason(flag: string, record: FlagRecord): string | null {
  const postDated = isPostDatedCheque(record);
  switch (flag) {
    case "PDC_ENTRY":
      return postDated ? null : "Only a cheque payment dated before its cheque date needs a PDC entry";
    case "BANK_ENTRY":
      if (postDated) {
        if (!isFlagSet(record.pdcEntry)) return "Post the PDC entry first";
        return isPresent(record.realizedDate) ? null : "Add the realized date first";
      }
      if (!isPresent(record.pvDate)) return "Add the PV date first";
      if (upper(record.paymentType) === "CASH") {
        if (!isPresent(record.chequeNo)) return "Add the cheque / cash count no first";
        if (!isPresent(record.chequeDate)) return "Add the cheque date first";
      }
      return null;
    case "BANK_RECO":
      if (!isFlagSet(record.bankEntry)) return "Post the bank entry first";
      return isPresent(record.realizedDate) ? null : "Add the realized date first";
    default:
      return "Unknown flag";
  }
}

// A flag is blocked only while it is not set and the record lacks something.
export function isFlagBlocked(kind: string, flag: string, record: FlagRecord, value: unknown): boolean {
  return !isFlagSet(value) && tallyFlagBlockReason(kind, flag, record) !== null;
}
