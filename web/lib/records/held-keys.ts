// Keys typed between the press that opens a row and its box taking the focus belong to that box:
// until then they would land on the page (or the row closing), and be lost. The table holds them
// from the press; the row hands them to the box it focuses, in order.
//
// The window hands the page keys and presses in the order the user made them. A key typed while
// the pointer is still down (after the press, before the click that opens the row) lands where
// nothing takes it: such keys are noted as they pass, and those stamped at or after the press are
// the row's too.

const HELD = new Set(["Enter", "Escape", "Backspace", "Tab"]);
// Should the row never take them (it did not open), they go where the focus is by then.
const GIVE_UP_MS = 1500;
// A key noted as landing nowhere counts for a press only this long after it.
const STRAY_MS = 1000;
// Where a key does something of its own: it did not land nowhere.
const TAKES_KEYS = "input, textarea, select, button, a[href], [contenteditable=''], [contenteditable='true'], [role='button'], [role='checkbox'], [role='combobox'], [role='listbox'], [role='menu'], [role='dialog']";

let held: KeyboardEvent[] | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let strays: KeyboardEvent[] = [];
let pressedAt = -Infinity;
let noting = false;
// The keys being handed, one task each; and whether a keydown is one of them being told.
let handing: Promise<void> | null = null;
let giving = false;

// Control+A (Command+A) selects the box's text: the keys typed after it replace it.
const selectsAll = (e: KeyboardEvent) => (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "a";
const typed = (e: KeyboardEvent) => selectsAll(e) || (!e.ctrlKey && !e.metaKey && !e.altKey && (e.key.length === 1 || HELD.has(e.key)));
const nowhere = (target: EventTarget | null) => !(target instanceof Element) || target.closest(TAKES_KEYS) === null;

function hold(e: KeyboardEvent): void {
  if (!held || giving || !typed(e)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  held.push(e);
}

// Before any other listener of the page: a key that lands nowhere, kept a moment in case the
// click of a press made before it opens a row.
function note(e: KeyboardEvent): void {
  if (held || giving || !typed(e) || !nowhere(e.target)) return;
  strays = strays.filter((k) => e.timeStamp - k.timeStamp < STRAY_MS);
  strays.push(e);
}

function pressed(e: PointerEvent): void {
  pressedAt = e.timeStamp;
}

/** Notes keys and presses from now on; the record table calls it as it is drawn. */
export function noteKeys(): void {
  if (noting || typeof window === "undefined") return;
  noting = true;
  window.addEventListener("keydown", note, true);
  window.addEventListener("pointerdown", pressed, true);
}

/** From the press that opens a row: its keys wait for the row's box. */
export function holdKeys(): void {
  if (typeof window === "undefined") return;
  // Keys typed after the press that landed before its click, and that nothing took (a shortcut
  // would have marked them handled).
  const early = strays.filter((k) => k.timeStamp >= pressedAt && k.timeStamp - pressedAt < STRAY_MS && !k.defaultPrevented);
  strays = [];
  if (held === null) {
    window.addEventListener("keydown", hold, true);
    held = early;
  }
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => handKeys(document.activeElement), GIVE_UP_MS);
}

// Text put into a box as typing puts it: over its selection, told to the page as an input.
function insert(box: HTMLInputElement | HTMLTextAreaElement, text: string | null): void {
  const start = box.selectionStart ?? box.value.length;
  const end = box.selectionEnd ?? box.value.length;
  const next = text === null ? (start === end ? box.value.slice(0, Math.max(0, start - 1)) + box.value.slice(end) : box.value.slice(0, start) + box.value.slice(end)) : box.value.slice(0, start) + text + box.value.slice(end);
  const at = text === null ? (start === end ? Math.max(0, start - 1) : start) : start + text.length;
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(box), "value")?.set;
  setter?.call(box, next);
  box.dispatchEvent(new Event("input", { bubbles: true }));
  try {
    box.setSelectionRange(at, at);
  } catch {
    // Boxes without a selection (numbers) keep the caret where the browser puts it.
  }
}

/**
 * The row's box took the focus: the keys held go into it, in order; a key the row acts on (Enter,
 * Escape, Tab) ends a task, as the engine's keys come each in their own, so that what it starts
 * (Enter's save) is under way before the next (Escape) is told. Keys typed meanwhile queue behind
 * them. A Tab the row lets through moves on with `tab`, as the browser's own would. Answers once
 * every key is handed.
 */
export function handKeys(box: Element | null, tab?: () => void): Promise<void> {
  if (held === null) return Promise.resolve();
  if (handing) return handing;
  if (timer !== null) clearTimeout(timer);
  timer = null;
  let done!: () => void;
  const handed = new Promise<void>((resolve) => (done = resolve));
  handing = handed;
  const next = () => {
    const key = held?.shift();
    if (!key) {
      held = null;
      handing = null;
      window.removeEventListener("keydown", hold, true);
      done();
      return;
    }
    give(key, box, tab);
    // Text goes in at once, before anything can take the focus from the box; after a key the
    // row acts on, the next waits a task.
    if ((key.key.length === 1 && !selectsAll(key)) || key.key === "Backspace") next();
    else setTimeout(next, 0);
  };
  next();
  return handed;
}

function give(key: KeyboardEvent, box: Element | null, tab?: () => void): void {
  const target = document.activeElement ?? box;
  if (!target) return;
  const text = target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ? target : null;
  // Each key is told to the box as the browser would: its keydown first (the row's Enter and
  // Escape), then the text it types.
  const init = { key: key.key, code: key.code, shiftKey: key.shiftKey, ctrlKey: key.ctrlKey, metaKey: key.metaKey, bubbles: true, cancelable: true };
  giving = true;
  let handled: boolean;
  try {
    handled = !target.dispatchEvent(new KeyboardEvent("keydown", init));
  } finally {
    giving = false;
  }
  if (handled) return;
  if (key.key === "Tab") tab?.();
  else if (!text) return;
  else if (selectsAll(key)) text.select();
  else if (key.key.length === 1) insert(text, key.key);
  else if (key.key === "Backspace") insert(text, null);
}
