"use client";
// Row cells the record kinds share: the read-only narration, a box that suggests what was typed
// before (field memory), and the Tally ledger picker, each hinting "Field is empty" on an opened
// record and reporting to the row.
import { FieldMemoryInput } from "@/components/record-table/inputs";
import { LedgerPicker } from "@/components/tally/ledger-picker";
import { cleanRequiredFields } from "@/lib/records/inline";
import type { RequiredFields } from "@/lib/server-api";

import type { RowCellApi, RowValues } from "./types";

/** A form value as box text. */
export const textOf = (v: unknown) => (v === null || v === undefined ? "" : String(v));

/** The fields the required-field rules ask of the row's current payment type. */
export function requiredForPaymentType(values: RowValues, required?: RequiredFields): string[] {
  const type = textOf(values.paymentType);
  return Object.entries(cleanRequiredFields(required))
    .filter(([, types]) => types.includes(type))
    .map(([field]) => field);
}

const blankOnOpened = (api: RowCellApi, field: string) => !api.isNew && textOf(api.values[field]).trim() === "";

export function RowNarration({ api }: { api: RowCellApi }) {
  const n = textOf(api.values.narration);
  return (
    <span className="text-muted-foreground block truncate px-1 text-xs" data-field="narration" title={n}>
      {n || "Auto-generated on save"}
    </span>
  );
}

// What a picker or suggestion box of the row needs: its value, error mark and the row's keys.
function fieldProps(api: RowCellApi, field: string) {
  return {
    value: textOf(api.values[field]),
    error: Boolean(api.errorOf(field)) || blankOnOpened(api, field),
    onChange: (v: string) => api.setField(field, v),
    onBlur: () => api.leave(field, null),
    onEnter: () => api.save(true),
    onEscape: api.cancel,
    className: "h-7 text-xs",
  };
}

export interface MemoryCellProps {
  api: RowCellApi;
  tableId: string;
  field: string;
  placeholder: string;
  /** Suggestions learned per value of this column. */
  linkedColumnId?: string;
}

export function MemoryCell({ api, tableId, field, placeholder, linkedColumnId }: MemoryCellProps) {
  const linked = linkedColumnId ? { linkedColumnId, linkedValue: textOf(api.values[linkedColumnId]) } : {};
  return (
    <span data-own-keys className="block" data-field={field} title={blankOnOpened(api, field) ? "Field is empty" : undefined}>
      <FieldMemoryInput tableId={tableId} columnId={field} variant="popover" placeholder={placeholder} {...linked} {...fieldProps(api, field)} />
    </span>
  );
}

export function LedgerCell({ api, field, filter }: { api: RowCellApi; field: string; filter: "payment" | "receipt" }) {
  return (
    <span data-own-keys className="block" title={blankOnOpened(api, field) ? "Field is empty" : undefined}>
      <LedgerPicker filter={filter} placeholder="Select..." {...fieldProps(api, field)} />
    </span>
  );
}
