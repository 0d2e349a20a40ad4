// The three Tally flags of the record tables, and the one reader of a record flag.
// Taken from the types themselves, not through the server API, which depends on this module.
import type { Id } from "@/lib/api/types/common";
import type { RecordKind } from "@/lib/api/types/records";
import type { TallyFlagKind } from "@/lib/api/types/tally";

export type { TallyFlagKind };

export interface TallyFlagInfo {
  kind: TallyFlagKind;
  field: "pdcEntry" | "bankEntry" | "bankReconciled";
  columnLabel: string;
  recordKinds: readonly RecordKind[];
}

export const TALLY_FLAGS: readonly TallyFlagInfo[] = Object.freeze([
  Object.freeze({ kind: "PDC_ENTRY", field: "pdcEntry", columnLabel: "PDC ENTRY", recordKinds: Object.freeze(["BANK_PAYMENT"]) }),
  Object.freeze({ kind: "BANK_ENTRY", field: "bankEntry", columnLabel: "BANK ENTRY", recordKinds: Object.freeze(["BANK_PAYMENT", "BANK_RECEIPT"]) }),
  Object.freeze({ kind: "BANK_RECO", field: "bankReconciled", columnLabel: "BANK RECO", recordKinds: Object.freeze(["BANK_PAYMENT", "BANK_RECEIPT"]) }),
] as TallyFlagInfo[]);

export const FLAG_LABELS: Readonly<Record<TallyFlagKind, string>> = Object.freeze({
  PDC_ENTRY: "PDC entry",
  BANK_ENTRY: "bank entry",
  BANK_RECO: "bank reconciliation",
});

// The words for a flag in titles; an unknown kind is shown by its own text.
export function flagLabel(flagKind: string): string {
  return Object.prototype.hasOwnProperty.call(FLAG_LABELS, flagKind) ? FLAG_LABELS[flagKind as TallyFlagKind] : flagKind;
}

const SET_TEXTS = new Set(["YES", "OK", "Y", "TRUE", "1"]);

// Records store "Yes" or the empty text; rows hold true or false; older data and Tally answers
// also say "OK", "Y", "TRUE" or "1".
export function isFlagSet(value: unknown): boolean {
  if (value === true) return true;
  return typeof value === "string" && SET_TEXTS.has(value.trim().toUpperCase());
}

// Busy state and errors are kept per record and flag.
export function tallyFlagKey(recordId: Id, flagKind: string): string {
  return `${recordId}|${flagKind}`;
}
