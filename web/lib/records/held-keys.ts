// Keys typed between the press that opens a row and its box taking the focus belong to that box:
// until then they would land on the page (or the row closing), and be lost. The table holds them
// from the press; the row hands them to the box it focuses, in order.

const HELD = new Set(["Enter", "Escape", "Backspace"]);
// Should the row never take them (it did not open), they go where the focus is by then.
const GIVE_UP_MS = 1500;

let held: KeyboardEvent[] | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;

const typed = (e: KeyboardEvent) => !e.ctrlKey && !e.metaKey && !e.altKey && (e.key.length === 1 || HELD.has(e.key));

function hold(e: KeyboardEvent): void {
  if (!held || !typed(e)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  held.push(e);
}

/** From the press that opens a row: its keys wait for the row's box. */
export function holdKeys(): void {
  if (typeof window === "undefined") return;
  if (held === null) window.addEventListener("keydown", hold, true);
  held = [];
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

/** The row's box took the focus: the keys held go into it, in order. */
export function handKeys(box: Element | null): void {
  const keys = held;
  if (keys === null) return;
  held = null;
  window.removeEventListener("keydown", hold, true);
  if (timer !== null) clearTimeout(timer);
  timer = null;
  for (const key of keys) {
    const target = document.activeElement ?? box;
    if (!target) return;
    const text = target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ? target : null;
    // Each key is told to the box as the browser would: its keydown first (the row's Enter and
    // Escape), then the text it types.
    const init = { key: key.key, code: key.code, shiftKey: key.shiftKey, bubbles: true, cancelable: true };
    const handled = !target.dispatchEvent(new KeyboardEvent("keydown", init));
    if (handled || !text) continue;
    if (key.key.length === 1) insert(text, key.key);
    else if (key.key === "Backspace") insert(text, null);
  }
}
