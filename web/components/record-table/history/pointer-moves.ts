// Whether a pointer event is the user's own move. An engine reports the pointer again where it
// rests once the page changes under it (a row closing moves the rows up; WebKit also sends a
// move at the same point after each change of layout): that is no move onto what now lies there.
// A move of the pointer always ends in a mousemove; the events it brings before that (leaving one
// element, entering the next) are at the new point too.
type Point = { x: number; y: number };

let last: Point | null = null;
const moves = new WeakMap<Event, boolean>();

function note(e: MouseEvent): void {
  moves.set(e, last === null || last.x !== e.clientX || last.y !== e.clientY);
  if (e.type === "mousemove") last = { x: e.clientX, y: e.clientY };
  // The pointer left the window: coming back, wherever it is, is a move.
  else if (e.type === "mouseout" && e.relatedTarget === null) last = null;
}

// Before any listener of the page, so that each event is judged against the moves before it.
if (typeof window !== "undefined") {
  for (const type of ["mouseover", "mouseout", "mousemove"] as const) window.addEventListener(type, note, { capture: true, passive: true });
}

/** Whether the pointer moved to give this event, rather than the page moving under it. */
export const pointerMoved = (e: Event): boolean => moves.get(e) ?? false;
