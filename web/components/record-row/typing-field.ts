// The box that holds the focus, whatever kind it is (text, amount, date, picker, suggestion box,
// select): focus coming into a cell of the row is reported at once, before any key can land, and
// the box is the user's until it is left; its own list, drawn outside the row, is still the box.
import { useEffect, type RefObject } from "react";

export const cellFieldOf = (el: EventTarget | null): string | null =>
  el instanceof Element ? (el.closest("td[data-column-id]")?.getAttribute("data-column-id") ?? null) : null;

/** Calls `focused` with the field and the element each time focus comes into another cell's box. */
export function useFocusedBox(rowRef: RefObject<HTMLElement | null>, focused: (field: string, el: Element, from: EventTarget | null) => void) {
  useEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    const onFocusIn = (e: FocusEvent) => {
      const field = cellFieldOf(e.target);
      if (field !== null && e.target instanceof Element) focused(field, e.target, e.relatedTarget);
    };
    row.addEventListener("focusin", onFocusIn);
    return () => row.removeEventListener("focusin", onFocusIn);
  }, [rowRef]); // eslint-disable-line react-hooks/exhaustive-deps
}
