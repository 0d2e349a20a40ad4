// What the kinds paid by cheque, TT or cash (payments, receipts) share in the inline row: the
// payment type keys the required fields and documents, the cheque number is padded when left,
// the common checks, and uniqueness asked of the server within the kind and year.
import { checkInlineRow, padChequeNo } from "@/lib/records/inline";
import * as ServerApi from "@/lib/server-api";
import type { RecordKind } from "@/lib/server-api";

import { requiredForPaymentType } from "./kind-cells";
import type { RecordRowKind } from "./types";

type Shared = Pick<RecordRowKind, "typeField" | "skipFirstFocus" | "hintExceptions" | "left" | "check" | "requiredNow" | "checkUnique">;

export function chequeRowParts(kind: RecordKind): Shared {
  return {
    typeField: "paymentType",
    skipFirstFocus: ["paymentType"],
    // The reference is hinted empty only where the rules require it.
    hintExceptions: ["ref"],
    left: (field, value) => (field === "chequeNo" ? padChequeNo(value) : value),
    check: (v, ctx) => checkInlineRow(kind, v, { year: ctx.year, requiredFields: ctx.requiredFields, dateStatus: ctx.dateStatus, format: ctx.format }),
    requiredNow: requiredForPaymentType,
    checkUnique: (field, value, year, excludeId) => ServerApi.checkFieldUniqueness(kind, field, value, year, excludeId),
  };
}
