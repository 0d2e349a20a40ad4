"use client";
// The inline row's boxes by column type: text, number, masked date, flag and select, each
// reporting to the row's state; and the save/cancel buttons.
import { Check, X } from "lucide-react";
import { useEffect, useState, type FocusEvent } from "react";
import { toast } from "sonner";

import { FieldErrorTooltip, MaskedDateInput } from "@/components/record-table/inputs";
import { Checkbox } from "@/components/ui/checkbox";
import { LazySelect } from "@/components/record-table/cells/lazy-select";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import { typedAmount } from "@/lib/records/inline";
import { cn } from "@/lib/utils";

import type { RecordRowState } from "./use-record-row";
import type { RecordRowKind } from "./types";

export const BOX = "h-7 w-full rounded-sm border bg-background px-1.5 text-xs outline-none focus:ring-2 focus:ring-ring aria-[invalid=true]:border-destructive";

const isBlankValue = (v: unknown) => v === null || v === undefined || (typeof v === "string" && v.trim() === "");

export interface BoxProps {
  kind: RecordRowKind;
  row: RecordRowState;
  field: string;
  /** An opened record's empty box is marked "Field is empty". */
  hintEmpty: boolean;
}

function useShownError(row: RecordRowState, field: string, hintEmpty: boolean) {
  const error = row.errorOf(field);
  const empty = !error && hintEmpty && isBlankValue(row.values[field]);
  return { error, invalid: Boolean(error) || empty, title: empty ? "Field is empty" : undefined };
}

export function TextBox({ kind, row, field, hintEmpty, align }: BoxProps & { align?: "right" }) {
  const { error, invalid, title } = useShownError(row, field, hintEmpty);
  const value = row.values[field];
  return (
    <FieldErrorTooltip error={error ? { message: error } : null}>
      <input
        className={cn(BOX, align === "right" && "text-right", error && "pr-9")}
        data-field={field}
        aria-label={field}
        aria-invalid={invalid}
        title={title}
        value={value === null || value === undefined ? "" : String(value)}
        onChange={(e) => row.setField(field, kind.typed ? kind.typed(field, e.target.value) : e.target.value)}
        onBlur={(e) => row.leave(field, e.relatedTarget)}
      />
    </FieldErrorTooltip>
  );
}

const numberText = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? String(v) : "");

// An amount: what is typed stays as typed (a trailing point, a leading minus); the form holds
// its number. Letters and other signs never reach the box.
export function NumberBox({ kind, row, field, hintEmpty }: BoxProps) {
  const value = row.values[field];
  const [text, setText] = useState(() => numberText(value));
  useEffect(() => {
    setText((shown) => (typedAmount(shown) === (typeof value === "number" ? value : 0) ? shown : numberText(value)));
  }, [value]);
  const error = row.errorOf(field);
  const empty = !error && hintEmpty && (value === null || value === undefined || value === "");
  return (
    <FieldErrorTooltip error={error ? { message: error } : null}>
      <input
        className={cn(BOX, "text-right", error && "pr-9")}
        data-field={field}
        aria-label={field}
        inputMode="decimal"
        aria-invalid={Boolean(error) || empty}
        value={text}
        onChange={(e) => {
          const digits = e.target.value.replace(/[^\d.-]/g, "");
          // The kind may tidy the text further (leading zeros).
          const cleaned = kind.typed ? String(kind.typed(field, digits)) : digits;
          setText(cleaned);
          row.setField(field, typedAmount(cleaned));
        }}
        onBlur={(e) => row.leave(field, e.relatedTarget)}
      />
    </FieldErrorTooltip>
  );
}

export function DateBox({ row, field, hintEmpty, format, onComplete }: BoxProps & { format?: string; onComplete: () => void }) {
  const { error, invalid, title } = useShownError(row, field, hintEmpty);
  return (
    <FieldErrorTooltip error={error ? { message: error } : null}>
      <MaskedDateInput
        className={BOX}
        data-field={field}
        aria-label={field}
        aria-invalid={invalid}
        title={title}
        name={field}
        format={format ?? DEFAULT_DATE_FORMAT}
        value={String(row.values[field] ?? "")}
        onChange={(e) => row.setField(field, e.target.value)}
        onStatusChange={(status) => row.setDateStatus(field, status)}
        onComplete={onComplete}
        onBlur={(e: FocusEvent<HTMLInputElement>) => row.leave(field, e.relatedTarget)}
      />
    </FieldErrorTooltip>
  );
}

export function FlagBox({ kind, row, field }: Omit<BoxProps, "hintEmpty">) {
  const checked = row.values[field] === true;
  const faded = !checked && kind.flagRefusal?.(row.values, field, true) != null;
  return (
    <span className="flex justify-center">
      <Checkbox
        aria-label={field}
        data-field={field}
        checked={checked}
        className={cn(faded && "opacity-50")}
        onCheckedChange={(next) => {
          const on = next === true;
          const refusal = kind.flagRefusal?.(row.current(), field, on);
          if (refusal) {
            toast.error(refusal);
            return;
          }
          row.setField(field, on);
          row.chosen();
        }}
      />
    </span>
  );
}

export function SelectBox({ row, field, options }: { row: RecordRowState; field: string; options: readonly string[] }) {
  return (
    <LazySelect
      value={String(row.values[field] ?? "")}
      options={options}
      label={field}
      field={field}
      placeholder="Select..."
      triggerClassName="h-7 w-full px-1.5 text-xs"
      onValueChange={(next) => {
        row.setField(field, next);
        row.chosen();
      }}
      onTriggerBlur={(e) => {
        // Leaving the trigger is leaving a box: the row's state decides whether it saves.
        if (!row.isNew) row.leave(field, e.relatedTarget);
      }}
    />
  );
}

export function RowActions({ row }: { row: RecordRowState }) {
  return (
    <span className="flex justify-center gap-1">
      <button
        type="button"
        title="Save (Enter)"
        aria-label="Save (Enter)"
        className="rounded p-1 text-green-600 hover:bg-green-600/10"
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => void row.save(true)}
      >
        <Check className="size-4" />
      </button>
      <button
        type="button"
        title="Cancel (Esc)"
        aria-label="Cancel (Esc)"
        className="text-destructive hover:bg-destructive/10 rounded p-1"
        onMouseDown={(e) => e.preventDefault()}
        onClick={row.cancel}
      >
        <X className="size-4" />
      </button>
    </span>
  );
}
