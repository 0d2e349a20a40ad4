// The narration cells of the payments and receipts lists: built afresh from the listed record,
// falling back to the stored narration.
import type { BankPayment, BankReceipt } from "@/lib/server-api";
import { isFlagSet } from "@/lib/tally/flags";

import { listedNarration } from "./auto-fill";
import { buildPaymentNarration, buildReceiptNarration } from "./templates";

export function listedPaymentNarration(record: BankPayment): string {
  const built = buildPaymentNarration({
    paymentType: record.paymentType,
    pvNo: record.pvNo,
    pvDate: record.pvDate,
    chequeNo: record.chequeNo,
    chequeDate: record.chequeDate,
    favoredTo: record.favoredTo,
    description: record.description,
    amount: record.amount,
    pdcEntry: isFlagSet(record.pdcEntry),
    realizedDate: record.realizedDate,
    bankEntry: isFlagSet(record.bankEntry),
    bankReconciled: isFlagSet(record.bankReconciled),
  });
  return listedNarration(built, record.narration);
}

export function listedReceiptNarration(record: BankReceipt): string {
  const built = buildReceiptNarration({
    paymentType: record.paymentType,
    chequeNo: record.chequeNo,
    chequeDate: record.chequeDate,
    party: record.party,
    ref: record.ref,
    amount: record.amount,
    depDate: record.depDate,
    realizationDate: record.realizationDate,
  });
  return listedNarration(built, record.narration);
}
