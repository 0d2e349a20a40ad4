// Keys typed between the press that opens a row and its box taking the focus belong to that box:
// until then they would land on the page (or the row closing), and be lost. The table holds them
// from the press; the row hands them to the box it focuses, in order.
//
// WebKit sends the page its pointer and key events in queues of their own: on a busy machine a
// key typed after the press can reach the page before the press or the click does, and lands
// where nothing takes it. Such keys are noted as they pass, and those the engine stamped at or
// after the press are the row's too. Keys that overtake a press on another row land in the open
// row's box instead: the box notes what it held before each, and its Enter, Tab and Escape wait a
// moment before acting, so that such a press can take them back for the row it opens.

const HELD = new Set(["Enter", "Escape", "Backspace", "Tab"]);
// Should the row never take them (it did not open), they go where the focus is by then.
const GIVE_UP_MS = 1500;
// A key noted as landing nowhere counts for a press only this long after it.
const STRAY_MS = 1000;
// Where a key does something of its own: it did not land nowhere.
const TAKES_KEYS = "input, textarea, select, button, a[href], [contenteditable=''], [contenteditable='true'], [role='button'], [role='checkbox'], [role='combobox'], [role='listbox'], [role='menu'], [role='dialog']";

// The engine's lag between a key and a press typed before it (130 to 210 ms measured), with room to spare.
const SETTLE_MS = 300;
// As long, when the pointer moved just before the key: its press has come 1.3 s late.
const MOVING_MS = 1500;
// The open row's keys that act on it: they wait the settling time once the pointer moved, and the
// keys behind them too.
const ACTS = new Set(["Enter", "Escape", "Tab"]);

let held: KeyboardEvent[] | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let strays: KeyboardEvent[] = [];
let pressedAt = -Infinity;
let movedAt = -Infinity;
let pointerAt = -Infinity;
let noting = false;
// The keys being handed, one task each; and whether a keydown is one of them being told.
let handing: Promise<void> | null = null;
let giving = false;

// Control+A (Command+A) selects the box's text: the keys typed after it replace it.
const selectsAll = (e: KeyboardEvent) => (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "a";
const typed = (e: KeyboardEvent) => selectsAll(e) || (!e.ctrlKey && !e.metaKey && !e.altKey && (e.key.length === 1 || HELD.has(e.key)));
const nowhere = (target: EventTarget | null) => !(target instanceof Element) || target.closest(TAKES_KEYS) === null;

// Text the open row's boxes took, each key with what its box held before it; and the keys waiting.
type Took = { key: KeyboardEvent; box: HTMLInputElement | HTMLTextAreaElement; value: string; start: number | null; end: number | null };
let took: Took[] = [];
let waiting: KeyboardEvent[] = [];
let settling: ReturnType<typeof setTimeout> | null = null;
const arrived = new WeakMap<KeyboardEvent, number>();
// The open row's own Tab, as the row moves it; each row tells it as it opens.
const tabs = new WeakMap<Element, () => void>();
const rowOf = (t: EventTarget | null) => (t instanceof Element ? t.closest('[data-slot="inline-row"]') : null);
const ownBox = (t: EventTarget | null): HTMLInputElement | HTMLTextAreaElement | null =>
  (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement) && rowOf(t) !== null && t.closest("[data-own-keys], [role='listbox'], [role='dialog']") === null ? t : null;

/** The row's Tab for its keys told late. */
export function rowTab(row: Element, tab: () => void): void {
  tabs.set(row, tab);
}

function journal(key: KeyboardEvent, box: HTMLInputElement | HTMLTextAreaElement): void {
  let start: number | null = null;
  let end: number | null = null;
  try {
    [start, end] = [box.selectionStart, box.selectionEnd];
  } catch {
    // No selection to keep.
  }
  took = took.filter((t) => key.timeStamp - t.key.timeStamp < STRAY_MS);
  took.push({ key, box, value: box.value, start, end });
}

// The waiting keys, in order, a task after each that acts; keys typed meanwhile queue behind.
function settle(): void {
  settling = null;
  for (let key = waiting[0]; key; key = waiting[0]) {
    const since = performance.now() - (arrived.get(key) ?? 0);
    // The pointer moved since the row's press, shortly before the key: a press it made may be
    // far behind in its queue, until a pointer event stamped after the key shows it is not.
    const moving = pointing(key) && pointerAt < key.timeStamp;
    const wait = moving ? Math.min(MOVING_MS - since, 50) : SETTLE_MS - since;
    if (ACTS.has(key.key) && wait > 0) return void (settling = setTimeout(settle, wait));
    waiting.shift();
    tell(key);
    if (ACTS.has(key.key)) return void (settling = setTimeout(settle, 0));
  }
}

function tell(key: KeyboardEvent): void {
  const active = document.activeElement;
  give(key, active, () => tabs.get(rowOf(active) ?? document.body)?.());
}

function restore(t: Took): void {
  if (!t.box.isConnected) return;
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(t.box), "value")?.set?.call(t.box, t.value);
  t.box.dispatchEvent(new Event("input", { bubbles: true }));
  try {
    if (t.start !== null && t.end !== null) t.box.setSelectionRange(t.start, t.end);
  } catch {
    // Boxes without a selection.
  }
}

function hold(e: KeyboardEvent): void {
  if (!held || giving || !typed(e)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  held.push(e);
}

// Before any other listener of the page: a key that lands nowhere, kept a moment in case a press
// stamped before it is still on its way.
function note(e: KeyboardEvent): void {
  if (held || giving || !typed(e)) return;
  const box = ownBox(e.target);
  if (box && (waiting.length > 0 || (ACTS.has(e.key) && pointing(e)))) {
    e.preventDefault();
    e.stopImmediatePropagation();
    waiting.push(e);
    arrived.set(e, performance.now());
    if (settling === null) settling = setTimeout(settle, 0);
    return;
  }
  if (box) return journal(e, box);
  if (!nowhere(e.target)) return;
  strays = strays.filter((k) => e.timeStamp - k.timeStamp < STRAY_MS);
  strays.push(e);
}

// Only once the pointer moved since the row's press, shortly before the key, may a press on
// another row still be on its way.
const pointing = (key: KeyboardEvent) => movedAt > pressedAt && key.timeStamp - movedAt < STRAY_MS;

function moved(e: PointerEvent): void {
  if (e.type === "pointermove") movedAt = Math.max(movedAt, e.timeStamp);
  pointerAt = Math.max(pointerAt, e.timeStamp);
}

function pressed(e: PointerEvent): void {
  pressedAt = e.timeStamp;
  pointerAt = Math.max(pointerAt, e.timeStamp);
  if (took.length === 0 && waiting.length === 0) return;
  // A press on another record's row: the keys stamped after it are the row it opens.
  const target = e.target instanceof Element ? e.target : null;
  const opens = target?.closest("tbody tr[data-row-id] td") != null && rowOf(target) === null;
  const late = opens ? took.filter((t) => t.key.timeStamp >= e.timeStamp) : [];
  const moved = opens ? waiting.filter((k) => k.timeStamp >= e.timeStamp) : [];
  const stay = waiting.filter((k) => !moved.includes(k));
  waiting = [];
  if (settling !== null) clearTimeout(settling);
  settling = null;
  took = took.filter((t) => !late.includes(t));
  const restored = new Set<Element>();
  for (const t of late) if (!restored.has(t.box)) restored.add(t.box), restore(t);
  // What was typed before the press acts before the press does.
  for (const k of stay) tell(k);
  if (late.length > 0 || moved.length > 0) start([...late.map((t) => t.key), ...moved]);
}

/** Notes keys and presses from now on; the record table calls it as it is drawn. */
export function noteKeys(): void {
  if (noting || typeof window === "undefined") return;
  noting = true;
  window.addEventListener("keydown", note, true);
  window.addEventListener("pointerdown", pressed, true);
  window.addEventListener("pointermove", moved, true);
  window.addEventListener("pointerup", moved, true);
}

/** From the press that opens a row: its keys wait for the row's box. */
export function holdKeys(): void {
  if (typeof window === "undefined") return;
  // Keys typed after the press that reached the page before it (or before its click), and that
  // nothing took (a shortcut would have marked them handled).
  const early = strays.filter((k) => k.timeStamp >= pressedAt && k.timeStamp - pressedAt < STRAY_MS && !k.defaultPrevented);
  strays = [];
  start(early);
}

function start(keys: KeyboardEvent[]): void {
  if (held === null) {
    window.addEventListener("keydown", hold, true);
    held = keys;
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
 * (Enter's save) is under way before the next (Escape) is told. Keys typed meanwhile queue behind them. A Tab the row lets through moves on
 * with `tab`, as the browser's own would. Answers once every key is handed.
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
  // An open row's box notes what it took, as from the engine; a key that acts settles what came before.
  const own = ownBox(target);
  if (own && !ACTS.has(key.key)) journal(key, own);
  else if (own) took = [];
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
