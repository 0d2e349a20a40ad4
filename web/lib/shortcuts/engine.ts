// The dispatcher: turns key presses into shortcut actions.
import { useEffect, useLayoutEffect, useRef } from "react";

import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { logout } from "@/lib/server-api";

import { findAction, SHORTCUT_ACTIONS } from "./catalog";
import { comboFromEvent } from "./combo";
import { clearShortcuts, getBindings } from "./store";

export interface ShortcutEvent {
  action: string;
}

export interface EngineContext {
  role: () => string | null;
  push: (href: string) => void;
}

const NON_TEXT_INPUTS = new Set(["button", "checkbox", "color", "file", "hidden", "image", "radio", "range", "reset", "submit"]);

export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  return target.isContentEditable;
}

export function actionForCombo(combo: string): string | null {
  const bindings = getBindings();
  return SHORTCUT_ACTIONS.find((a) => bindings[a.id] === combo)?.id ?? null;
}

function allowed(actionId: string, role: string | null): boolean {
  const action = findAction(actionId);
  return action !== undefined && (!action.adminOnly || role === "ADMIN");
}

export function switchTabs(step: number, doc: Document = document): void {
  const list =
    doc.querySelector('[role="dialog"] [role="tablist"]') ??
    doc.querySelector('[data-slot="main-area"] [role="tablist"]');
  if (!list) return;
  const tabs = [...list.querySelectorAll<HTMLElement>('[role="tab"]')];
  if (tabs.length === 0) return;
  const found = tabs.findIndex((t) => t.getAttribute("aria-selected") === "true" || t.dataset.state === "active");
  const current = found === -1 ? 0 : found;
  tabs[(current + step + tabs.length) % tabs.length].click();
}

export function dispatchShortcut(actionId: string): void {
  window.dispatchEvent(new CustomEvent<ShortcutEvent>(EVENTS.VELK_SHORTCUT, { detail: { action: actionId } }));
}

export async function runAction(actionId: string, ctx: EngineContext): Promise<void> {
  if (!allowed(actionId, ctx.role())) return;
  const action = findAction(actionId)!;
  if (action.href) {
    ctx.push(action.href);
  } else if (actionId === "auth.logout") {
    try {
      await logout();
      clearShortcuts();
      ctx.push("/login");
    } catch (err) {
      AppLogger.error("[Shortcuts] Logout failed:", err);
    }
  } else if (actionId === "tabs.next" || actionId === "tabs.prev") {
    switchTabs(actionId === "tabs.next" ? 1 : -1);
  } else {
    dispatchShortcut(actionId);
  }
}

export function handleKeydown(event: KeyboardEvent, ctx: EngineContext): void {
  const combo = comboFromEvent(event);
  if (!combo) return;
  // Bare keys and Alt or Shift combinations keep their normal effect in text fields.
  if (isTextField(event.target) && !event.ctrlKey && !event.metaKey) return;
  const actionId = actionForCombo(combo);
  if (!actionId || !allowed(actionId, ctx.role())) return;
  event.preventDefault();
  void runAction(actionId, ctx);
}

export function openShortcutsDialog(): void {
  window.dispatchEvent(new Event(EVENTS.VELK_SHORTCUTS_DIALOG));
}

// Calls the latest handler each time the engine fires the action.
export function useShortcutAction(actionId: string, handler: () => void): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  // Attached while the page is drawn, so a shortcut pressed as it shows reaches it.
  useLayoutEffect(() => {
    const onShortcut = (e: Event) => {
      if ((e as CustomEvent<ShortcutEvent>).detail?.action === actionId) latest.current();
    };
    window.addEventListener(EVENTS.VELK_SHORTCUT, onShortcut);
    return () => window.removeEventListener(EVENTS.VELK_SHORTCUT, onShortcut);
  }, [actionId]);
}
