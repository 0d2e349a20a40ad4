"use client";
// A text box that offers the values learned for its column (and, first, those learned for the
// linked value, e.g. the payee), narrowed by what is typed, and learns the value on leaving.
import { Check, ChevronDown, Clock, Loader2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";

import {
  emptyFieldMemoryText,
  enterChoice,
  fieldMemoryRows,
  fieldMemoryValueToLearn,
  mergeFieldMemory,
  moveHighlight,
  narrowFieldMemory,
} from "@/lib/records/inline";
import { cn } from "@/lib/utils";

import { isWindowInactive } from "./focus";
import { useFieldMemory } from "./use-field-memory";

export const LEARN_DELAY_MS = 200;

export interface FieldMemoryInputProps {
  tableId: string;
  columnId: string;
  value: string;
  onChange: (value: string) => void;
  onBlur?: () => void;
  placeholder?: string;
  variant?: "combobox" | "popover";
  className?: string;
  autoFocus?: boolean;
  onEnter?: () => void;
  onEscape?: () => void;
  error?: boolean;
  linkedColumnId?: string;
  linkedValue?: string;
}

export function FieldMemoryInput(props: FieldMemoryInputProps) {
  const { tableId, columnId, value, onChange, variant = "combobox" } = props;
  const { general, linked, loading, learn } = useFieldMemory(tableId, columnId, props.linkedColumnId, props.linkedValue);
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const [highlight, setHighlight] = useState(-1);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const refocused = useRef(false);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const options = useMemo(() => mergeFieldMemory(linked, general), [linked, general]);
  const shown = useMemo(() => narrowFieldMemory(options, typed), [options, typed]);
  const rows = useMemo(() => fieldMemoryRows(options, typed, value), [options, typed, value]);

  // The field's value as the parent last gave it: what leaving the box learns, never an entry
  // that was only highlighted (the box shows it, the field does not hold it).
  const valueRef = useRef(value);
  valueRef.current = value;

  useEffect(() => () => clearTimeout(blurTimer.current), []);
  useEffect(() => {
    if (highlight < 0) return;
    list.current?.querySelector(`[data-index="${highlight}"]`)?.scrollIntoView({ block: "nearest" });
  }, [highlight]);

  // Each opening starts from the full list: no text typed before, no entry highlighted, so Enter
  // keeps the stored value until something is typed or picked in this opening.
  const openFresh = () => {
    setTyped("");
    setHighlight(-1);
    setOpen(true);
  };

  const choose = (chosen: string, keepFocus: boolean) => {
    onChange(chosen);
    setOpen(false);
    setTyped("");
    setHighlight(-1);
    if (keepFocus) {
      refocused.current = true;
      input.current?.focus();
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    const listed = open && shown.length > 0;
    switch (e.key) {
      case "Enter": {
        e.preventDefault();
        const chosen = listed ? enterChoice(shown, highlight, typed) : null;
        if (chosen !== null) choose(chosen, true);
        else setOpen(false);
        props.onEnter?.();
        return;
      }
      case "Escape":
        setOpen(false);
        setHighlight(-1);
        props.onEscape?.();
        return;
      case "ArrowDown":
      case "ArrowUp": {
        e.preventDefault();
        if (!open) {
          // The list opens afresh, its highlight on the first or last of all the entries.
          openFresh();
          setHighlight(moveHighlight(-1, options.length, e.key === "ArrowDown" ? "down" : "up", false));
          return;
        }
        setHighlight(moveHighlight(highlight, shown.length, e.key === "ArrowDown" ? "down" : "up", open));
        return;
      }
      case "Tab":
        if (listed && highlight >= 0) choose(shown[highlight].value, false);
        else setOpen(false);
        return;
    }
  };

  const onBlur = () => {
    clearTimeout(blurTimer.current);
    // A highlighted entry that was not chosen goes: the box shows the field's value again.
    setHighlight(-1);
    blurTimer.current = setTimeout(() => {
      if (isWindowInactive()) return;
      const toLearn = fieldMemoryValueToLearn(valueRef.current);
      if (toLearn !== null) learn(toLearn);
      setOpen(false);
      props.onBlur?.();
    }, LEARN_DELAY_MS);
  };

  const previewing = open && highlight >= 0 && highlight < shown.length;
  const compact = variant === "popover";
  let entryIndex = -1;

  return (
    <div className={cn("relative w-full", props.className)}>
      <input
        ref={input}
        autoFocus={props.autoFocus}
        autoComplete="off"
        role="combobox"
        aria-expanded={open}
        aria-invalid={props.error ? true : undefined}
        placeholder={props.placeholder ?? (compact ? "Description..." : "Type description...")}
        value={previewing ? shown[highlight].value : value}
        onChange={(e) => {
          onChange(e.target.value);
          setTyped(e.target.value);
          setHighlight(-1);
          setOpen(true);
        }}
        onFocus={() => {
          clearTimeout(blurTimer.current);
          if (refocused.current) refocused.current = false;
          else openFresh();
        }}
        onBlur={onBlur}
        onKeyDown={onKeyDown}
        className={cn(
          "border-input w-full rounded-md border bg-transparent outline-none",
          "focus-visible:border-ring focus-visible:ring-ring/50 focus-visible:ring-[3px]",
          compact ? "h-7 px-2 pr-6 text-xs" : "h-9 px-3 pr-8 text-sm",
          compact && value === "" && !open && "text-muted-foreground",
          props.error && "border-destructive",
        )}
      />
      <span className="text-muted-foreground pointer-events-none absolute top-1/2 right-2 -translate-y-1/2">
        {loading ? <Loader2 className="size-3.5 animate-spin" /> : compact ? <ChevronDown className="size-3" /> : null}
      </span>
      {open && (
        <div
          ref={list}
          role="listbox"
          className="bg-popover text-popover-foreground absolute top-full left-0 z-50 mt-1 max-h-[200px] w-full min-w-[14rem] overflow-y-auto rounded-md border p-1 text-sm shadow-md"
          onMouseDown={(e) => e.preventDefault()}
        >
          {rows.length === 0 ? (
            <div className="text-muted-foreground flex items-center gap-2 p-2 text-xs">
              {typed.trim() === "" && <Clock className="size-3.5" />}
              {emptyFieldMemoryText(typed)}
            </div>
          ) : (
            rows.map((row, i) => {
              if (row.type === "heading") {
                return (
                  <div key={`h-${row.label}`} className="text-muted-foreground px-2 pt-1 text-[10px] font-semibold">
                    {row.label}
                  </div>
                );
              }
              entryIndex++;
              const index = entryIndex;
              return (
                <div
                  key={`e-${String(row.option.id)}-${i}`}
                  role="option"
                  aria-selected={index === highlight}
                  data-index={index}
                  className={cn("flex cursor-pointer items-center gap-2 rounded px-2 py-1", index === highlight && "bg-accent")}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    choose(row.option.value, true);
                  }}
                >
                  <Check className={cn("size-3.5 shrink-0", !row.selected && "invisible")} />
                  <span className="flex-1 truncate">{row.option.value}</span>
                  {row.useCountText && <span className="text-muted-foreground text-xs">{row.useCountText}</span>}
                </div>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
