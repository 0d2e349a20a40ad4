"use client";
// A date typed as digits under the column's display mask. The form gets "yyyy-MM-dd" once the
// digits make a real day, the empty text when they are all gone, and nothing in between; the
// box also reports whether it holds a day, part of one, or an impossible one, so the row can
// refuse to save what the user did not finish.
import { CalendarIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ComponentProps, type Ref } from "react";

import { Calendar } from "@/components/ui/calendar";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import {
  calendarDayOf,
  isoDayOf,
  maskedDateStatus,
  maskedDateText,
  typeMaskedDate,
  type MaskedDateStatus,
} from "@/lib/records/inline";
import { cn } from "@/lib/utils";

export interface MaskedDateChange {
  target: { value: string; name: string };
}

export interface MaskedDateInputProps extends Omit<ComponentProps<"input">, "value" | "onChange" | "ref"> {
  /** A `DATE_FORMATS` pattern; "dd/MM/yy" by default. */
  format?: string;
  /** ISO "yyyy-MM-dd", or any text shown as it is. */
  value: string;
  onChange: (event: MaskedDateChange) => void;
  onComplete?: () => void;
  /** Told whenever what the box holds changes: "empty", "complete", "partial" or "invalid". */
  onStatusChange?: (status: MaskedDateStatus) => void;
  ref?: Ref<HTMLInputElement>;
}

function assignRef<T>(ref: Ref<T> | undefined, value: T | null) {
  if (typeof ref === "function") ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

export function MaskedDateInput({
  format = DEFAULT_DATE_FORMAT,
  value,
  onChange,
  onComplete,
  onStatusChange,
  className,
  autoFocus,
  ref,
  name = "",
  disabled,
  ...rest
}: MaskedDateInputProps) {
  const [text, setText] = useState(() => maskedDateText(value ?? "", format));
  const [error, setError] = useState(false);
  const [calendarOpen, setCalendarOpen] = useState(false);
  const input = useRef<HTMLInputElement | null>(null);
  const caret = useRef<number | null>(null);
  const reported = useRef<MaskedDateStatus | null>(null);

  const report = (shown: string) => {
    const status = maskedDateStatus(shown, format);
    if (status === reported.current) return;
    reported.current = status;
    onStatusChange?.(status);
  };

  // A value from outside replaces what is shown and clears the red look.
  useEffect(() => {
    const shown = maskedDateText(value ?? "", format);
    setText(shown);
    setError(false);
    report(shown);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value, format]);

  useLayoutEffect(() => {
    if (caret.current !== null && input.current && document.activeElement === input.current) {
      input.current.setSelectionRange(caret.current, caret.current);
    }
    caret.current = null;
  });

  const onType = (typed: string, at: number) => {
    const step = typeMaskedDate(typed, at, format);
    setText(step.text);
    setError(step.error);
    caret.current = step.caret;
    report(step.text);
    if (step.change !== null) onChange({ target: { value: step.change, name } });
    if (step.complete) onComplete?.();
  };

  const onPick = (day: Date | undefined) => {
    if (!day) return;
    const iso = isoDayOf(day);
    const shown = maskedDateText(iso, format);
    setText(shown);
    setError(false);
    setCalendarOpen(false);
    report(shown);
    onChange({ target: { value: iso, name } });
    setTimeout(() => {
      input.current?.focus();
      onComplete?.();
    }, 0);
  };

  return (
    <div className="group/date relative w-full">
      <input
        {...rest}
        ref={(el) => {
          input.current = el;
          assignRef(ref, el);
        }}
        name={name}
        disabled={disabled}
        autoFocus={autoFocus}
        inputMode="numeric"
        autoComplete="off"
        placeholder={format}
        value={text}
        data-status={maskedDateStatus(text, format)}
        aria-invalid={error || rest["aria-invalid"] ? true : undefined}
        onChange={(e) => onType(e.target.value, e.target.selectionStart ?? e.target.value.length)}
        className={cn(
          "border-input h-8 w-full rounded-md border bg-transparent px-2 pr-7 font-mono text-sm outline-none",
          "focus-visible:border-ring focus-visible:ring-ring/50 focus-visible:ring-[3px]",
          error && "border-destructive focus-visible:border-destructive focus-visible:ring-destructive/40",
          className,
        )}
      />
      <Popover open={calendarOpen} onOpenChange={setCalendarOpen}>
        <PopoverTrigger asChild>
          <button
            type="button"
            tabIndex={-1}
            disabled={disabled}
            aria-label="Open calendar"
            className="text-muted-foreground hover:text-foreground absolute top-1/2 right-1.5 hidden -translate-y-1/2 group-focus-within/date:block group-hover/date:block"
          >
            <CalendarIcon className="size-4" />
          </button>
        </PopoverTrigger>
        <PopoverContent className="w-auto p-0" align="end">
          <Calendar mode="single" selected={calendarDayOf(value ?? "")} defaultMonth={calendarDayOf(value ?? "")} onSelect={onPick} />
        </PopoverContent>
      </Popover>
    </div>
  );
}
