"use client";
// The days whose cash sales a deposit carries: a masked box taking several dates separated by
// commas, with a clear button and a calendar choosing several days. The value is the days as
// "yyyy-MM-dd" joined by ","; text that is not all real days is handed on as it is, so the row
// refuses it rather than keeping an older value.
import { CalendarIcon, X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type InputHTMLAttributes } from "react";

import { Calendar } from "@/components/ui/calendar";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import { calendarDayOf, isoDayOf, salesCashDateParts, salesCashDatesText, typeSalesCashDates } from "@/lib/records/inline";
import { cn } from "@/lib/utils";

export interface SalesCashDatesInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "format"> {
  format?: string;
  value?: string | Date | null;
  onChange(event: { target: { value: string; name: string } }): void;
}

const valueText = (v: SalesCashDatesInputProps["value"]) => (v instanceof Date ? isoDayOf(v) : (v ?? ""));

export function SalesCashDatesInput({ format = DEFAULT_DATE_FORMAT, value, onChange, className, name = "", disabled, ...rest }: SalesCashDatesInputProps) {
  const current = valueText(value);
  const [text, setText] = useState(() => salesCashDatesText(current, format));
  const [error, setError] = useState(false);
  const [open, setOpen] = useState(false);
  const input = useRef<HTMLInputElement | null>(null);
  const caret = useRef<number | null>(null);
  const emitted = useRef(current);

  // A value from outside (a calendar pick elsewhere, a reset) replaces what the box shows.
  useEffect(() => {
    if (current === emitted.current) return;
    emitted.current = current;
    setText(salesCashDatesText(current, format));
    setError(false);
  }, [current, format]);

  useLayoutEffect(() => {
    if (caret.current !== null && input.current === document.activeElement) input.current?.setSelectionRange(caret.current, caret.current);
    caret.current = null;
  });

  const emit = (next: string) => {
    emitted.current = next;
    onChange({ target: { value: next, name } });
  };

  const onType = (typed: string, at: number) => {
    const t = typeSalesCashDates(typed, at, format);
    setText(t.text);
    setError(t.error);
    caret.current = t.caret;
    emit(t.change ?? t.text);
  };

  const days = salesCashDateParts(current)
    .map((p) => calendarDayOf(p))
    .filter((d): d is Date => d !== undefined);

  return (
    <div className="group/dates relative w-full">
      <input
        {...rest}
        ref={input}
        name={name}
        disabled={disabled}
        inputMode="numeric"
        autoComplete="off"
        placeholder={`${format}, ${format}...`}
        value={text}
        aria-invalid={error || rest["aria-invalid"] ? true : undefined}
        onChange={(e) => onType(e.target.value, e.target.selectionStart ?? e.target.value.length)}
        className={cn(
          "border-input h-8 w-full rounded-md border bg-transparent px-2 pr-12 font-mono text-sm outline-none",
          "focus-visible:border-ring focus-visible:ring-ring/50 focus-visible:ring-[3px]",
          error && "border-destructive focus-visible:border-destructive",
          className,
        )}
      />
      <span className="absolute top-1/2 right-1.5 hidden -translate-y-1/2 items-center gap-1 group-focus-within/dates:flex group-hover/dates:flex">
        {text !== "" && (
          <button
            type="button"
            tabIndex={-1}
            disabled={disabled}
            aria-label="Clear dates"
            className="text-muted-foreground hover:text-foreground"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              setText("");
              setError(false);
              emit("");
              input.current?.focus();
            }}
          >
            <X className="size-3.5" />
          </button>
        )}
        <Popover open={open} onOpenChange={setOpen}>
          <PopoverTrigger asChild>
            <button type="button" tabIndex={-1} disabled={disabled} aria-label="Open calendar" className="text-muted-foreground hover:text-foreground">
              <CalendarIcon className="size-4" />
            </button>
          </PopoverTrigger>
          <PopoverContent className="w-auto p-0" align="end">
            <Calendar
              mode="multiple"
              selected={days}
              defaultMonth={days[0]}
              onSelect={(picked) => {
                const next = [...new Set((picked ?? []).map(isoDayOf))].sort().join(",");
                setText(salesCashDatesText(next, format));
                setError(false);
                emit(next);
              }}
            />
          </PopoverContent>
        </Popover>
      </span>
    </div>
  );
}
