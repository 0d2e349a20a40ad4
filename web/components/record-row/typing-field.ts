// The box the user is typing in, whatever kind it is (text, amount, date, picker, suggestion
// box, select): the field they changed since focus came into its cell, while focus is still there
// (or in the cell's own list, drawn outside the row). Its text is theirs even when it equals the
// stored value, so a push never replaces it under their keys.
import { useEffect, useRef, type RefObject } from "react";

const cellFieldOf = (el: EventTarget | null): string | null =>
  el instanceof Element ? (el.closest("td[data-column-id]")?.getAttribute("data-column-id") ?? null) : null;

export interface TypingField {
  /** The user changed `field` from its box. */
  changed(field: string): void;
  /** The field being typed in now, if any. */
  current(): string | null;
}

export function useTypingField(rowRef: RefObject<HTMLElement | null>): TypingField {
  const field = useRef<string | null>(null);
  useEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    // Focus coming into another cell starts afresh: that box has not been typed in yet.
    const onFocusIn = (e: FocusEvent) => {
      if (cellFieldOf(e.target) !== field.current) field.current = null;
    };
    row.addEventListener("focusin", onFocusIn);
    return () => row.removeEventListener("focusin", onFocusIn);
  }, [rowRef]);
  return useRef<TypingField>({
    changed(next) {
      field.current = next;
    },
    current() {
      const typed = field.current;
      const active = document.activeElement;
      if (typed === null || !(active instanceof Element)) return null;
      if (rowRef.current?.contains(active)) return cellFieldOf(active) === typed ? typed : null;
      return active.closest('[role="listbox"]') !== null ? typed : null;
    },
  }).current;
}
