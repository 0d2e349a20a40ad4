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
  window.addEventListener(
    "mousedown",
    () => {
      times.mouseDown = performance.now();
      mouseDown = true;
    },
    true,
  );
  window.addEventListener("mouseup", () => (mouseDown = false), true);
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
let mouseDown = false;

/**
 * Selects a box's text as it takes the focus, there and then, so that no key can land before the
 * selection. When a click focused it, that click's mouse-up is kept from putting the caret into
 * the selection (the engines defer the caret of a press inside a selection to the mouse-up).
 */
export function selectOnFocus(el: Element, from: EventTarget | null): void {
  install();
  if (!(el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) || el.closest("[data-own-keys]")) return;
  const firstFocus = !focusedBefore.has(el);
  focusedBefore.add(el);
  if (!shouldSelectOnFocus({ firstFocus, fromElement: from instanceof Element }, times, performance.now())) return;
  el.select();
  if (!mouseDown) return;
  const keep = (e: MouseEvent) => {
    if (document.activeElement === el) e.preventDefault();
  };
  window.addEventListener("mouseup", keep, { capture: true, once: true });
}

export function selectInputOnFocus(event: FocusEvent<HTMLInputElement | HTMLTextAreaElement>): void {
  selectOnFocus(event.currentTarget, event.relatedTarget);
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
