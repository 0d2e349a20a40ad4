// The three narration builders: pure functions of a record's fields, answering the narration or
// the placeholder when an input the template needs is missing.
import { isFlagSet } from "@/lib/tally/flags";

import {
  isGivenAmount,
  isGivenDate,
  isGivenText,
  isLaterDay,
  normalisedType,
  writeAmount,
  writeDate,
  writeText,
  type NarrationAmount,
  type NarrationDate,
} from "./values";

export const NARRATION_PLACEHOLDER = "Fill missing fields to generate narration";

export interface PaymentNarrationInput {
  paymentType?: string | null;
  pvNo?: string | null;
  pvDate?: NarrationDate;
  chequeNo?: string | null;
  chequeDate?: NarrationDate;
  favoredTo?: string | null;
  description?: string | null;
  amount?: NarrationAmount;
  pdcEntry?: boolean | string | null;
  // Passed by the callers, used by no template.
  realizedDate?: NarrationDate;
  bankEntry?: boolean | string | null;
  bankReconciled?: boolean | string | null;
}

export interface ReceiptNarrationInput {
  paymentType?: string | null;
  chequeNo?: string | null;
  chequeDate?: NarrationDate;
  party?: string | null;
  ref?: string | null;
  amount?: NarrationAmount;
  depDate?: NarrationDate;
  realizationDate?: NarrationDate;
}

export interface DepositNarrationInput {
  date?: NarrationDate;
  // Stored "yyyy-MM-dd" days joined by ","; written as stored.
  salesCashDate?: string | null;
  amount?: NarrationAmount;
  description?: string | null;
  type?: string | null;
}

// "; Ref: PJV: <pvNo> DT: <pvDate>" and the cheque head shared by the cheque templates.
const chequeRef = (p: PaymentNarrationInput) =>
  `CHQ# ${writeText(p.chequeNo)} DT: ${writeDate(p.chequeDate)}; Ref: PJV: ${writeText(p.pvNo)} DT: ${writeDate(p.pvDate)}`;

export function buildPaymentNarration(p: PaymentNarrationInput): string {
  const type = normalisedType(p.paymentType);
  const aed = `AED ${writeAmount(p.amount)}`;

  if (type === "CASH") {
    const complete =
      isGivenText(p.favoredTo) && isGivenAmount(p.amount) && isGivenDate(p.pvDate) &&
      isGivenText(p.pvNo) && isGivenText(p.chequeNo) && isGivenDate(p.chequeDate);
    if (!complete) return NARRATION_PLACEHOLDER;
    const forPart = isGivenText(p.description) ? ` FOR ${writeText(p.description)}` : "";
    return `CASH WITHDRAWAL ${chequeRef(p)}${forPart} ${aed}`;
  }

  if (type === "TT") {
    if (!isGivenText(p.description) || !isGivenText(p.favoredTo) || !isGivenAmount(p.amount)) return NARRATION_PLACEHOLDER;
    const onPart = isGivenDate(p.pvDate) ? ` on ${writeDate(p.pvDate)}` : "";
    return `TT Issued to ${writeText(p.favoredTo)}${onPart} for ${writeText(p.description)} ${aed}`;
  }

  // Any other type, empty included, is a cheque.
  const complete =
    isGivenText(p.pvNo) && isGivenDate(p.pvDate) && isGivenText(p.chequeNo) && isGivenDate(p.chequeDate) &&
    isGivenText(p.description) && isGivenText(p.favoredTo) && isGivenAmount(p.amount);
  if (!complete) return NARRATION_PLACEHOLDER;
  const body = `${chequeRef(p)} ISSUED TO ${writeText(p.favoredTo)} FOR ${writeText(p.description)} ${aed}`;
  const postDated = type === "CHEQUE" && isLaterDay(p.chequeDate, p.pvDate);
  if (!postDated) return body;
  // A post-dated cheque whose PDC entry is made keeps the narration it already has.
  return isFlagSet(p.pdcEntry) ? NARRATION_PLACEHOLDER : `PDC ${body}`;
}

export function buildReceiptNarration(r: ReceiptNarrationInput): string {
  const type = normalisedType(r.paymentType);
  const forPart = isGivenText(r.ref) ? ` FOR ${writeText(r.ref)}` : "";
  const aed = `AED ${writeAmount(r.amount)}`;
  if (!isGivenText(r.party) || !isGivenAmount(r.amount)) return NARRATION_PLACEHOLDER;
  const party = writeText(r.party);

  if (type === "TT") {
    const date = isGivenDate(r.depDate) ? r.depDate : r.realizationDate;
    if (!isGivenDate(date)) return NARRATION_PLACEHOLDER;
    return `TT RECEIVED FROM ${party}${forPart} ON ${writeDate(date)} ${aed}`;
  }
  if (!isGivenDate(r.depDate)) return NARRATION_PLACEHOLDER;
  if (type === "CASH") return `CASH RECEIVED FROM ${party}${forPart} ON ${writeDate(r.depDate)} ${aed}`;

  if (!isGivenText(r.chequeNo) || !isGivenDate(r.chequeDate)) return NARRATION_PLACEHOLDER;
  const realized = isGivenDate(r.realizationDate) ? ` REALIZED ON ${writeDate(r.realizationDate)}` : "";
  return (
    `CHQ# ${writeText(r.chequeNo)} DT: ${writeDate(r.chequeDate)} RECEIVED FROM ${party}${forPart}` +
    ` DEPOSITED ON ${writeDate(r.depDate)}${realized} ${aed}`
  );
}

export function isReceiptNarrationComplete(r: ReceiptNarrationInput): boolean {
  return buildReceiptNarration(r) !== NARRATION_PLACEHOLDER;
}

export function buildDepositNarration(d: DepositNarrationInput): string {
  if (!isGivenAmount(d.amount) || !isGivenDate(d.date)) return NARRATION_PLACEHOLDER;
  const type = isGivenText(d.type) ? `${writeText(d.type)} ` : "";
  const sales = isGivenText(d.salesCashDate) ? `SALES CASH DT: ${d.salesCashDate} ` : "";
  const description = isGivenText(d.description) ? `(${writeText(d.description)}) ` : "";
  return `${type}${sales}${description}DEPOSITED ON ${writeDate(d.date)} AED ${writeAmount(d.amount)}`;
}

// Wherever a narration is read, the placeholder counts as none.
export function isNoNarration(text: unknown): boolean {
  return typeof text !== "string" || text.trim() === "" || text === NARRATION_PLACEHOLDER;
}
