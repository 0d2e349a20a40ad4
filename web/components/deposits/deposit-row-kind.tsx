"use client";
// The bank daily deposit as the inline row sees it: a client-made id so documents can attach
// before the first save, today's date, the sales cash days checked against the deposit date, and
// creation as soon as every field is valid.
import { format as formatDate } from "date-fns";
import { useEffect, useState } from "react";

import type { RecordRowKind, RowCellApi, RowValues } from "@/components/record-row";
import { BOX } from "@/components/record-row";
import { MemoryCell, RowNarration, textOf as text } from "@/components/record-row/kind-cells";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import { buildDepositNarration } from "@/lib/narrations";
import { checkInlineRow, salesCashDistanceIssue, typedAmount, type FieldIssue } from "@/lib/records/inline";
import { dayOf, dayToIsoDateTime } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { BankDailyDeposit } from "@/lib/server-api";
import { cn } from "@/lib/utils";

import { SalesCashDatesInput } from "./sales-cash-dates-input";

export const DEPOSITS_TABLE_ID = "bank-daily-deposits";

// A version-4 UUID; randomUUID is missing outside secure contexts, getRandomValues is not.
export function newUuid(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function depositValues(record?: Record<string, unknown>): RowValues {
  const r = (record ?? {}) as BankDailyDeposit & Record<string, unknown>;
  return {
    slNo: r.slNo ?? "",
    // A new deposit is made today, as the user's own calendar has it.
    date: record ? dayOf(r.date) : formatDate(new Date(), "yyyy-MM-dd"),
    salesCashDate: text(r.salesCashDate),
    paymentType: text(r.paymentType) || "CASH",
    amount: typeof r.amount === "number" && Number.isFinite(r.amount) ? r.amount : 0,
    description: text(r.description),
    type: text(r.type),
    bank: text(r.bank),
    narration: text(r.narration),
    documents: Array.isArray(r.documents) ? r.documents : [],
  };
}

export function depositNarration(v: RowValues): string {
  return buildDepositNarration({
    date: text(v.date),
    salesCashDate: text(v.salesCashDate),
    amount: v.amount as number,
    description: text(v.description),
    type: text(v.type),
  });
}

export function depositRequest(v: RowValues, { year }: { year: number }): Record<string, unknown> {
  const sales = text(v.salesCashDate).trim();
  return {
    slNo: v.slNo,
    date: dayToIsoDateTime(v.date) ?? new Date().toISOString(),
    salesCashDate: sales === "" ? null : sales,
    amount: typeof v.amount === "number" ? v.amount : 0,
    description: text(v.description),
    year,
    documents: Array.isArray(v.documents) ? v.documents : [],
  };
}

export function checkDeposit(v: RowValues, ctx: { year: number; dateStatus?: Record<string, unknown>; format?: string }, maxDays: number): FieldIssue[] {
  const issues = checkInlineRow("BANK_DEPOSIT", v, { year: ctx.year, dateStatus: ctx.dateStatus as never, format: ctx.format });
  if (text(v.salesCashDate).trim() === "") issues.push({ field: "salesCashDate", message: "Sales Cash Date is required" });
  const amount = typeof v.amount === "number" ? v.amount : 0;
  if (!(amount >= 0.01)) issues.push({ field: "amount", message: "Amount must be greater than 0" });
  if (!issues.some((i) => i.field === "salesCashDate" || i.field === "date")) {
    const far = salesCashDistanceIssue(v.date, v.salesCashDate, maxDays);
    if (far) issues.push(far);
  }
  return issues;
}

const numberText = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v !== 0 ? String(v) : v === 0 ? "0" : "");

// The amount: Escape first sets a non-zero amount to 0, and only then asks to cancel.
function AmountBox({ api }: { api: RowCellApi }) {
  const value = api.values.amount;
  const [shown, setShown] = useState(() => numberText(value));
  useEffect(() => {
    setShown((s) => (typedAmount(s) === (typeof value === "number" ? value : 0) ? s : numberText(value)));
  }, [value]);
  const error = api.errorOf("amount");
  const empty = !error && !api.isNew && (value === 0 || value === null || value === undefined);
  return (
    <input
      className={cn(BOX, "text-right")}
      data-field="amount"
      aria-label="amount"
      inputMode="decimal"
      aria-invalid={Boolean(error) || empty}
      title={error ?? (empty ? "Field is empty" : undefined)}
      value={shown}
      onChange={(e) => {
        let cleaned = e.target.value.replace(/[^\d.-]/g, "");
        if (cleaned.length > 1 && cleaned.startsWith("0") && !cleaned.startsWith("0.")) cleaned = cleaned.replace(/^0+/, "") || "0";
        setShown(cleaned);
        api.setField("amount", typedAmount(cleaned));
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape" && typeof value === "number" && value !== 0) {
          e.preventDefault();
          e.stopPropagation();
          setShown("0");
          api.setField("amount", 0);
        }
      }}
      onBlur={(e) => api.leave("amount", e.relatedTarget)}
    />
  );
}

function renderCell(columnId: string, setting: { format?: string }, api: RowCellApi) {
  if (columnId === "slNo") return <input className={cn(BOX, "text-right")} disabled aria-label="slNo" data-field="slNo" value={text(api.values.slNo)} readOnly />;
  if (columnId === "amount") return <AmountBox api={api} />;
  if (columnId === "salesCashDate") {
    const error = api.errorOf("salesCashDate");
    const blank = !error && !api.isNew && text(api.values.salesCashDate).trim() === "";
    return (
      <span className="block" title={error ?? (blank ? "Field is empty" : undefined)} data-slot="sales-cash-cell">
        <SalesCashDatesInput
          className="h-7 text-xs"
          name="salesCashDate"
          data-field="salesCashDate"
          aria-label="salesCashDate"
          aria-invalid={Boolean(error) || blank}
          format={setting.format ?? DEFAULT_DATE_FORMAT}
          value={text(api.values.salesCashDate)}
          onChange={(e) => api.setField("salesCashDate", e.target.value)}
          onBlur={(e) => api.leave("salesCashDate", e.relatedTarget)}
        />
        {error && <span className="text-destructive block text-[10px] leading-tight" data-slot="field-error">{error}</span>}
      </span>
    );
  }
  if (columnId === "description") return <MemoryCell api={api} tableId={DEPOSITS_TABLE_ID} field="description" placeholder="Description..." />;
  if (columnId === "narration") return <RowNarration api={api} />;
  return undefined;
}

/** The deposits row's kind; `limit` holds the largest allowed sales cash distance in days. */
export function depositRowKind(limit: { current: number }): RecordRowKind {
  return {
    kind: "BANK_DEPOSIT",
    entityName: "BankDailyDeposit",
    tableId: DEPOSITS_TABLE_ID,
    noun: "bank daily deposit",
    skipFirstFocus: [],
    dateFields: ["date"],
    delayedFields: ["description"],
    selects: [],
    flags: [],
    unique: [],
    serialIsChange: true,
    narrationPlaceholder: true,
    createOnLeave: true,
    newId: newUuid,
    valuesOf: depositValues,
    check: (v, ctx) => checkDeposit(v, ctx, limit.current),
    requiredNow: () => [],
    buildNarration: depositNarration,
    toRequest: depositRequest,
    create: (request, options) => ServerApi.createBankDailyDeposit(request, options) as Promise<never>,
    update: (id, changes) => ServerApi.updateBankDailyDeposit(id, changes) as Promise<never>,
    checkUnique: async () => true,
    renderCell,
  };
}
