"use client";
// A select for a short list of choices that leaves the page alone while it is open: no scroll
// lock, no hiding of the page from assistive technology, no focus trap, so opening and closing it
// does not restyle the whole page. It looks like the kit's Select and takes the same keys: Enter,
// Space or an arrow opens it on the selected choice; arrows, Home and End move; Enter or Space
// chooses; Escape closes; typing jumps to the choice that starts with the typed text.
import * as PopoverPrimitive from "@radix-ui/react-popover";
import { CheckIcon, ChevronDownIcon } from "lucide-react";
import { useRef, useState, type KeyboardEvent } from "react";

import { cn } from "@/lib/utils";

import { selectItemClassName, selectTriggerClassName } from "./select";

export interface ListSelectOption {
  value: string;
  label: string;
}

export interface ListSelectProps {
  value: string;
  onValueChange: (value: string) => void;
  options: readonly ListSelectOption[];
  placeholder?: string;
  size?: "sm" | "default";
  className?: string;
  "aria-label"?: string;
}

const OPEN_KEYS = [" ", "Enter", "ArrowUp", "ArrowDown"];
const TYPEAHEAD_MS = 1000;

// The choice the typed text leads to: the first label, from the current one on, that starts with
// it; the same letter typed again steps through the labels starting with that letter.
function typeaheadIndex(labels: readonly string[], search: string, current: number) {
  const repeated = search.length > 1 && [...search].every((c) => c === search[0]);
  const text = (repeated ? search[0] : search).toLowerCase();
  const start = Math.max(current, 0);
  const order = labels.map((_, i) => (start + i) % labels.length);
  const candidates = text.length === 1 ? order.filter((i) => i !== current) : order;
  return candidates.find((i) => labels[i].toLowerCase().startsWith(text)) ?? -1;
}

function useTypeahead(labels: readonly string[]) {
  const typed = useRef({ text: "", at: 0 });
  return (key: string, current: number) => {
    const now = Date.now();
    typed.current = { text: (now - typed.current.at < TYPEAHEAD_MS ? typed.current.text : "") + key, at: now };
    return typeaheadIndex(labels, typed.current.text, current);
  };
}

const isTypeahead = (e: KeyboardEvent) => e.key.length === 1 && e.key !== " " && !e.ctrlKey && !e.altKey && !e.metaKey;

export function ListSelect({ value, onValueChange, options, placeholder, size = "default", className, "aria-label": ariaLabel }: ListSelectProps) {
  const [open, setOpen] = useState(false);
  const list = useRef<HTMLDivElement>(null);
  const labels = options.map((o) => o.label);
  // The closed trigger and the open list each keep their own typed text, as the kit's Select does.
  const triggerTypeahead = useTypeahead(labels);
  const listTypeahead = useTypeahead(labels);
  const selected = options.findIndex((o) => o.value === value);
  const items = () => [...(list.current?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])];
  const focusItem = (i: number) => items()[i]?.focus();
  const choose = (v: string) => {
    setOpen(false);
    if (v !== value) onValueChange(v);
  };

  const onTriggerKey = (e: KeyboardEvent) => {
    if (OPEN_KEYS.includes(e.key)) {
      e.preventDefault();
      setOpen(true);
    } else if (isTypeahead(e)) {
      const i = triggerTypeahead(e.key, selected);
      if (i >= 0 && i !== selected) onValueChange(options[i].value);
    }
  };
  const onListKey = (e: KeyboardEvent) => {
    const all = items();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const to = { ArrowDown: Math.min(at + 1, all.length - 1), ArrowUp: Math.max(at - 1, 0), Home: 0, End: all.length - 1 }[e.key];
    if (to !== undefined) {
      e.preventDefault();
      focusItem(to);
    } else if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      if (at >= 0) choose(options[at].value);
    } else if (e.key === "Tab") {
      // As in the kit's Select, focus stays in the list until it closes.
      e.preventDefault();
    } else if (isTypeahead(e)) {
      const i = listTypeahead(e.key, at);
      if (i >= 0) focusItem(i);
    }
  };

  return (
    <PopoverPrimitive.Root open={open} onOpenChange={setOpen}>
      <PopoverPrimitive.Trigger
        type="button"
        role="combobox"
        aria-haspopup="listbox"
        aria-autocomplete="none"
        aria-label={ariaLabel}
        data-slot="select-trigger"
        data-size={size}
        data-placeholder={selected < 0 ? "" : undefined}
        className={cn(selectTriggerClassName, className)}
        onKeyDown={onTriggerKey}
      >
        <span data-slot="select-value">{selected < 0 ? placeholder : options[selected].label}</span>
        <ChevronDownIcon className="size-4 opacity-50" />
      </PopoverPrimitive.Trigger>
      <PopoverPrimitive.Portal>
        <PopoverPrimitive.Content
          ref={list}
          role="listbox"
          aria-label={ariaLabel}
          data-slot="select-content"
          align="start"
          sideOffset={4}
          className="bg-popover text-popover-foreground relative z-50 max-h-(--radix-popover-content-available-height) min-w-(--radix-popover-trigger-width) overflow-x-hidden overflow-y-auto rounded-md border p-1 shadow-md outline-hidden"
          onOpenAutoFocus={(e) => {
            // Opens on the selected choice, as the kit's Select does; the list scrolls to it.
            e.preventDefault();
            const item = items()[Math.max(selected, 0)];
            item?.focus({ preventScroll: true });
            if (item && list.current) list.current.scrollTop = item.offsetTop - list.current.clientHeight / 2;
          }}
          onKeyDown={onListKey}
        >
          {options.map((o) => (
            <div
              key={o.value}
              role="option"
              tabIndex={-1}
              aria-selected={o.value === value}
              data-slot="select-item"
              data-state={o.value === value ? "checked" : "unchecked"}
              className={selectItemClassName}
              onPointerMove={(e) => e.currentTarget.focus({ preventScroll: true })}
              onClick={() => choose(o.value)}
            >
              <span className="absolute right-2 flex size-3.5 items-center justify-center">{o.value === value && <CheckIcon className="size-4" />}</span>
              <span>{o.label}</span>
            </div>
          ))}
        </PopoverPrimitive.Content>
      </PopoverPrimitive.Portal>
    </PopoverPrimitive.Root>
  );
}
