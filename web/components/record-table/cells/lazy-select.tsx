"use client";
// A kit Select drawn only once the user reaches it; until then its closed trigger's lookalike. A
// page of rows shows two in every row and the inline row two more, and each Select costs extra
// commits on the way in and out (a hidden native select and the options' list, drawn and taken
// away again) before anyone opens it.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEventHandler, type KeyboardEvent } from "react";

import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";

import { CELL_TRIGGER_SIZE, ClosedSelectTrigger } from "./closed-select-trigger";

// Keys the closed trigger acts on: those that open the list, and typed letters (it selects the
// option they lead to).
const OPEN_KEYS = [" ", "Enter", "ArrowUp", "ArrowDown"];
const actsOn = (e: KeyboardEvent) => OPEN_KEYS.includes(e.key) || (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey);

interface Reached {
  focus: boolean;
  key: KeyboardEventInit | null;
}

export interface LazySelectProps {
  /** The chosen option; the empty text for none. */
  value: string;
  options: readonly string[];
  label: string;
  onValueChange: (next: string) => void;
  /** Shown while nothing is chosen. */
  placeholder?: string;
  triggerClassName: string;
  /** The trigger's `data-field`, on the lookalike too. */
  field?: string;
  /**
   * The real trigger's blur, focus going elsewhere than its own open list (the lookalike is never
   * left: reaching it draws the real one).
   */
  onTriggerBlur?: FocusEventHandler<HTMLButtonElement>;
}

// The Select is drawn once the user reaches it: the pointer entering it, so the press that follows
// lands on the real trigger; a press on the lookalike (also one the browser still aims at it just
// after it was replaced), which opens the list; or focus or a key on the lookalike, which moves
// focus to the real trigger and gives it the key once the Select knows its options (its closed
// typeahead looks them up), so nothing typed is lost. It then stays. A click inside stays here: a
// table cell would take it as a request to edit the row.
export function LazySelect({ value, options, label, onValueChange, placeholder, triggerClassName, field, onTriggerBlur }: LazySelectProps) {
  const [live, setLive] = useState(false);
  const [open, setOpen] = useState(false);
  // Read by the blur, which comes as the opening list takes focus, before a drawing shows it open.
  const opened = useRef(false);
  const changeOpen = useCallback((next: boolean) => {
    opened.current = next;
    setOpen(next);
  }, []);
  const press = useCallback(() => {
    setLive(true);
    changeOpen(true);
  }, [changeOpen]);
  const box = useRef<HTMLSpanElement>(null);
  const reached = useRef<Reached | null>(null);
  const trigger = () => box.current?.querySelector<HTMLElement>('[data-slot="select-trigger"]') ?? null;
  const reach = (how: Partial<Reached>) => {
    reached.current = { focus: false, key: null, ...reached.current, ...how };
    setLive(true);
  };
  useLayoutEffect(() => {
    if (live && reached.current?.focus) trigger()?.focus();
  }, [live]);
  const replay = () => {
    const how = reached.current;
    reached.current = null;
    const target = trigger();
    if (!how || !target) return;
    if (how.key) target.dispatchEvent(new window.KeyboardEvent("keydown", { ...how.key, bubbles: true, cancelable: true }));
  };
  // Radix shows only the text of an option it has: a stored value that is none of them (a
  // receipt's status is free text) is shown as it is.
  const foreign = value !== "" && !options.includes(value) ? value : undefined;
  return (
    <span ref={box} onClick={(e) => e.stopPropagation()} onPointerEnter={live ? undefined : () => setLive(true)}>
      {live ? (
        <Select open={open} onOpenChange={changeOpen} value={value === "" ? undefined : value} onValueChange={onValueChange}>
          <SelectTrigger
            size={CELL_TRIGGER_SIZE}
            cssChevron
            className={triggerClassName}
            aria-label={label}
            data-field={field}
            onBlur={(e) => {
              if (!opened.current) onTriggerBlur?.(e);
            }}
          >
            <SelectValue placeholder={placeholder}>{foreign}</SelectValue>
          </SelectTrigger>
          <SelectContent>
            {/* Named up front, so the closed typeahead finds them from their first commit. */}
            {options.map((o) => (
              <SelectItem key={o} value={o} textValue={o}>
                {o}
              </SelectItem>
            ))}
            <OnOptionsKnown run={replay} />
          </SelectContent>
        </Select>
      ) : (
        <ClosedSelectTrigger
          text={value}
          placeholder={value === "" ? placeholder : undefined}
          label={label}
          field={field}
          className={triggerClassName}
          onFocus={() => reach({ focus: true })}
          onKeyDown={(e) => {
            if (!actsOn(e)) return;
            e.preventDefault();
            const { key, code, shiftKey, ctrlKey, altKey, metaKey } = e;
            reach({ focus: true, key: { key, code, shiftKey, ctrlKey, altKey, metaKey } });
          }}
          onPress={press}
        />
      )}
    </span>
  );
}

// Placed after the options, its effect runs once they have joined the Select's list.
function OnOptionsKnown({ run }: { run: () => void }) {
  useEffect(run, [run]);
  return null;
}
