// Where focus went when a box of the row was left, and the row's change announcements.
import { EVENTS } from "@/lib/constants";

// An open list is drawn outside the row, at the end of the page; focus going into it has not left
// the row, as the list hands focus back to its box when it closes.
export function leavesRow(next: EventTarget | null, row: HTMLElement | null): boolean {
  if (next instanceof Element && next.closest('[role="listbox"]') !== null) return false;
  return !(next instanceof Node) || !row || !row.contains(next);
}

/**
 * Calls `then` with whether focus left the row and where it landed; pickers do not say, so it is
 * read once it landed.
 */
export function whereFocusWent(next: EventTarget | null, row: HTMLElement | null, then: (leaves: boolean, landed: EventTarget | null) => void) {
  if (next !== null) return then(leavesRow(next, row), next);
  setTimeout(() => {
    const active = document.activeElement;
    const landed = active === document.body ? null : active;
    then(leavesRow(landed, row), landed);
  }, 0);
}

/** Focus gone into an open list (the box's own). */
export const intoList = (el: EventTarget | null) => el instanceof Element && el.closest('[role="listbox"]') !== null;

export function dispatchChange(detail: Record<string, unknown>) {
  window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail }));
}
