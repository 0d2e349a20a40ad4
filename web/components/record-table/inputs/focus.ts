"use client";
// The inline rows' focus helpers over the page's focus listeners: whether the window is going
// inactive (a blur then saves nothing), whether a blur leaves the row, selecting an input's text
// on focus, and moving to the next or previous field.
import { useCallback, type FocusEvent, type RefObject } from "react";

import { NEVER, shouldSaveOnBlurAt, shouldSelectOnFocus, windowInactiveAt, type FocusTimes } from "@/lib/records/inline";

const times: FocusTimes = { mouseDown: NEVER, navigationKey: NEVER, windowBlur: NEVER };
let installed = false;

// Installed once, on first use, for the life of the page.
function install() {
  if (installed || typeof window === "undefined") return;
  installed = true;
  window.addEventListener("mousedown", () => (times.mouseDown = performance.now()), true);
  window.addEventListener(
    "keydown",
    (e) => {
      if (e.key === "Tab" || e.key === "Enter") times.navigationKey = performance.now();
    },
    true,
  );
  window.addEventListener("blur", () => (times.windowBlur = performance.now()));
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) times.windowBlur = performance.now();
  });
}

export function isWindowInactive(): boolean {
  install();
  if (typeof document === "undefined") return false;
  return windowInactiveAt({ hidden: document.hidden, hasFocus: document.hasFocus() }, times, performance.now());
}

export function shouldSaveOnBlur(container: Element | null | undefined, next: EventTarget | null | undefined): boolean {
  const leaves = !(next instanceof Node) || !container || !container.contains(next);
  return shouldSaveOnBlurAt(isWindowInactive(), leaves);
}

const focusedBefore = new WeakSet<Element>();

export function selectInputOnFocus(event: FocusEvent<HTMLInputElement | HTMLTextAreaElement>): void {
  install();
  const el = event.currentTarget;
  const firstFocus = !focusedBefore.has(el);
  focusedBefore.add(el);
  if (!shouldSelectOnFocus({ firstFocus, fromElement: event.relatedTarget instanceof Element }, times, performance.now())) return;
  // Selected a frame later, so the click that focused the box does not undo it; but keys typed
  // in the meantime stay: selecting them would let the next key replace them.
  const valueAtFocus = el.value;
  requestAnimationFrame(() => {
    if (document.activeElement === el && el.value === valueAtFocus) el.select();
  });
}

const CANDIDATES = "input:not([disabled]), select:not([disabled]), button:not([disabled]):not([tabindex='-1'])";

function move(container: HTMLElement | null, step: 1 | -1) {
  if (!container) return;
  const candidates = Array.from(container.querySelectorAll<HTMLElement>(CANDIDATES));
  const at = candidates.indexOf(document.activeElement as HTMLElement);
  if (at === -1) return;
  const next = candidates[at + step];
  if (!next) return;
  next.focus();
  if (next instanceof HTMLInputElement) next.select();
}

export function useFocusNavigation(container: RefObject<HTMLElement | null>) {
  const focusNext = useCallback(() => move(container.current, 1), [container]);
  const focusPrev = useCallback(() => move(container.current, -1), [container]);
  return { focusNext, focusPrev };
}
