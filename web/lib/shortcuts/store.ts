// The user's shortcut overrides, one set per window, saved on the server at every change. The
// server keeps one whole list per user, so a save reads it just before and sends it with only this
// window's changes over it: a binding saved from the user's other window meanwhile is kept.
import { useSyncExternalStore } from "react";

import { readAgainWhile } from "@/lib/writes/read-again";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { afterSave, takeStored, type EditedForm } from "@/lib/admin/edited-form";
import { AppLogger } from "@/lib/logger";
import { getUserShortcuts, saveUserShortcuts } from "@/lib/server-api";

import { findAction, SHORTCUT_ACTIONS, type ShortcutAction } from "./catalog";
import { parseCombo } from "./combo";

export interface SavedBinding {
  actionId: string;
  binding: string;
}

export interface ShortcutState {
  overrides: ReadonlyMap<string, string>;
  loaded: boolean;
  // Effective combination per action id, in catalogue order.
  bindings: Readonly<Record<string, string>>;
}

function effective(overrides: ReadonlyMap<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const a of SHORTCUT_ACTIONS) out[a.id] = overrides.get(a.id) ?? a.defaultBinding;
  return out;
}

const EMPTY: ShortcutState = { overrides: new Map(), loaded: false, bindings: effective(new Map()) };

let state: ShortcutState = EMPTY;

// Every action's override as an edited form over the list last read: "" for the default.
type Overrides = Record<string, string>;
const formOf = (overrides: ReadonlyMap<string, string>): Overrides => Object.fromEntries(SHORTCUT_ACTIONS.map((a) => [a.id, overrides.get(a.id) ?? ""]));
const overridesOf = (values: Overrides) => new Map(Object.entries(values).filter(([id, binding]) => keepsOverride(id, binding)));
const unedited = (): EditedForm<Overrides> => ({ base: formOf(new Map()), values: formOf(new Map()) });
let form = unedited();
// Saves under way.
let saving = 0;
let started: Promise<void> | null = null;
// Bumped by clearShortcuts, so a load still under way for the last user is dropped.
let generation = 0;
const readers = new Set<() => void>();

function publish(overrides: ReadonlyMap<string, string>, loaded: boolean) {
  state = { overrides, loaded, bindings: effective(overrides) };
  for (const tell of readers) tell();
}

function subscribe(reader: () => void): () => void {
  readers.add(reader);
  return () => readers.delete(reader);
}

export function getShortcutState(): ShortcutState {
  return state;
}

export function getBindings(): Readonly<Record<string, string>> {
  return state.bindings;
}

export function useShortcutBindings(): Readonly<Record<string, string>> {
  return useSyncExternalStore(subscribe, getBindings, () => EMPTY.bindings);
}

export function useShortcutState(): ShortcutState {
  return useSyncExternalStore(subscribe, getShortcutState, () => EMPTY);
}

function keepsOverride(actionId: unknown, binding: unknown): boolean {
  if (typeof actionId !== "string" || typeof binding !== "string" || binding === "") return false;
  const action = findAction(actionId);
  return action !== undefined && binding !== action.defaultBinding;
}

// Read again after a reconnection and when a save whose answer did not come is settled; heard
// from the first load on, as the store lives as long as the window.
let hearing = false;
function readAgain(): Promise<void> {
  started = null;
  return loadShortcuts();
}

export function loadShortcuts(): Promise<void> {
  if (!hearing && typeof window !== "undefined") {
    hearing = true;
    readAgainWhile("shortcuts", () => (started ? readAgain : null));
  }
  if (started) return started;
  const mine = generation;
  const load = (async () => {
    try {
      const stored = await readStored();
      if (mine !== generation) return;
      // Changes whose save is under way stay; with none, the keys are what the server holds
      // (a save that failed or went unanswered is shown as it ended).
      form = saving > 0 ? takeStored(form, stored) : { base: stored, values: stored };
      publish(overridesOf(form.values), true);
    } catch (err) {
      if (mine !== generation) return;
      AppLogger.error("[Shortcuts] Failed to load user shortcuts:", err);
      started = null;
      publish(state.overrides, true);
    }
  })();
  started = load;
  return load;
}

async function readStored(): Promise<Overrides> {
  const saved = (await getUserShortcuts()) as SavedBinding[] | null;
  const next = new Map<string, string>();
  for (const pair of Array.isArray(saved) ? saved : []) {
    if (keepsOverride(pair?.actionId, pair?.binding)) next.set(pair.actionId, pair.binding);
  }
  return formOf(next);
}

function edit(values: Overrides) {
  form = { ...form, values };
  publish(overridesOf(values), state.loaded);
}

async function save(): Promise<boolean> {
  const mine = generation;
  saving += 1;
  try {
    // The user's latest press wins where both windows bound the same action.
    const stored = await readStored();
    if (mine !== generation) return false;
    form = takeStored(form, stored);
    publish(overridesOf(form.values), state.loaded);
    const sent = form.values;
    await saveUserShortcuts([...overridesOf(sent)].map(([actionId, binding]) => ({ actionId, binding })));
    if (mine === generation) form = afterSave(form, sent, sent);
    return true;
  } catch (err) {
    logWriteError("[Shortcuts] Failed to save shortcuts:", err);
    // One whose answer did not come is read again once settled: the keys follow what the server holds.
    toastWriteError(err, "Failed to save shortcut — it will revert on reload");
    return false;
  } finally {
    saving -= 1;
  }
}

export function setBinding(actionId: string, combo: string): Promise<boolean> {
  const action = findAction(actionId);
  if (!action) return Promise.resolve(false);
  edit({ ...form.values, [actionId]: combo !== action.defaultBinding ? combo : "" });
  return save();
}

export function resetBinding(actionId: string): Promise<boolean> {
  if (!state.overrides.has(actionId)) return Promise.resolve(true);
  edit({ ...form.values, [actionId]: "" });
  return save();
}

export function resetAllBindings(): Promise<boolean> {
  edit(formOf(new Map()));
  return save();
}

export function clearShortcuts(): void {
  generation++;
  started = null;
  form = unedited();
  publish(new Map(), false);
}

export function visibleActions(isAdmin: boolean): ShortcutAction[] {
  return SHORTCUT_ACTIONS.filter((a) => isAdmin || !a.adminOnly);
}

// Another action bound to exactly this combination; bare keys never conflict.
export function findConflict(combo: string, ownId: string): string | null {
  if (parseCombo(combo).modifiers.length === 0) return null;
  const bindings = state.bindings;
  for (const a of SHORTCUT_ACTIONS) {
    if (a.id !== ownId && bindings[a.id] === combo) return a.id;
  }
  return null;
}
