// When the window counts as inactive and when focusing an input selects its text, as pure
// decisions over the times the page's listeners record (milliseconds, same clock as `now`).

export interface FocusTimes {
  /** The last mouse press. */
  mouseDown: number;
  /** The last Tab or Enter key. */
  navigationKey: number;
  /** The last window blur or change of the document to hidden. */
  windowBlur: number;
}

export const NEVER = Number.NEGATIVE_INFINITY;

export const INACTIVE_GRACE_MS = 200;

export interface DocumentState {
  hidden: boolean;
  hasFocus: boolean;
}

// Without a document nothing is inactive.
export function windowInactiveAt(doc: DocumentState | null, times: FocusTimes, now: number): boolean {
  if (doc === null) return false;
  if (doc.hidden || !doc.hasFocus) return true;
  return now - times.windowBlur < INACTIVE_GRACE_MS;
}

export function shouldSaveOnBlurAt(inactive: boolean, focusLeavesContainer: boolean): boolean {
  return !inactive && focusLeavesContainer;
}

export interface FocusSelection {
  /** This input has never had the focus before. */
  firstFocus: boolean;
  /** Focus came from another element (not from none, as when the window comes back). */
  fromElement: boolean;
}

// The first focus always selects; later a click never does, a return to the window only after
// a Tab or Enter, and otherwise focus from another element does.
export function shouldSelectOnFocus(focus: FocusSelection, times: FocusTimes, now: number): boolean {
  if (focus.firstFocus) return true;
  if (now - times.mouseDown < 600) return false;
  const recentKey = (within: number) => now - times.navigationKey < within;
  if (now - times.windowBlur < 1_500 && !recentKey(800)) return false;
  return focus.fromElement || recentKey(1_000);
}
