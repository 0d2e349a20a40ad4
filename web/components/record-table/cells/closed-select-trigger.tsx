"use client";
// The kit Select's trigger as it draws when closed, without the Select behind it: a page of rows
// shows two in every row, and the Select costs extra commits for each (a hidden native select
// drawn and taken away again) before anyone reaches it.
import { useCallback, useRef, type FocusEventHandler, type KeyboardEventHandler } from "react";

import { CSS_CHEVRON_CLASS, selectTriggerClassName } from "@/components/ui/select";
import { cn } from "@/lib/utils";

export const CELL_TRIGGER_SIZE = "sm";
export const CELL_TRIGGER_CLASS = "h-7 text-xs";

export function ClosedSelectTrigger({
  text,
  placeholder,
  label,
  field,
  className,
  onFocus,
  onKeyDown,
  onPress,
}: {
  text: string;
  /** Shown, as the kit's value shows it, while `text` is empty. */
  placeholder?: string;
  label: string;
  field?: string;
  className: string;
  onFocus: FocusEventHandler;
  onKeyDown: KeyboardEventHandler;
  onPress: () => void;
}) {
  // A listener of the node's own, kept after it leaves the page: a press the browser aims at it
  // just after the pointer's arrival replaced it reaches no React handler.
  const pressed = useRef(onPress);
  pressed.current = onPress;
  const listen = useCallback((node: HTMLButtonElement | null) => {
    node?.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      pressed.current();
    });
  }, []);
  return (
    <button
      type="button"
      role="combobox"
      aria-expanded="false"
      aria-autocomplete="none"
      dir="ltr"
      data-state="closed"
      data-placeholder={text === "" ? "" : undefined}
      data-slot="select-trigger"
      data-size={CELL_TRIGGER_SIZE}
      className={cn(selectTriggerClassName, CSS_CHEVRON_CLASS, className)}
      aria-label={label}
      data-field={field}
      onFocus={onFocus}
      onKeyDown={onKeyDown}
      ref={listen}
    >
      <span data-slot="select-value" style={{ pointerEvents: "none" }}>
        {text === "" ? placeholder : text}
      </span>
    </button>
  );
}
