// Where focus went when a box of the row was left, and the row's change announcements.
import { EVENTS } from "@/lib/constants";

// An open list is drawn outside the row, at the end of the page; focus going into it has not left
// the row, as the list hands focus back to its box when it closes.
export function leavesRow(next: EventTarget | null, row: HTMLElement | null): boolean {
  if (next instanceof Element && next.closest('[role="listbox"]') !== null) return false;
  return !(next instanceof Node) || !row || !row.contains(next);
}

/** Calls `then` with whether focus left the row; pickers do not say, so it is read once it landed. */
export function whereFocusWent(next: EventTarget | null, row: HTMLElement | null, then: (leaves: boolean) => void) {
  if (next !== null) return then(leavesRow(next, row));
  setTimeout(() => {
    const active = document.activeElement;
    then(leavesRow(active === document.body ? null : active, row));
  }, 0);
}

export function dispatchChange(detail: Record<string, unknown>) {
  window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail }));
}
