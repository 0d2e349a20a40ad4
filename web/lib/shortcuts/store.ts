// The user's shortcut overrides, one set per window, saved on the server at every change. The
// server keeps one whole list per user and tells no window of a save, so the overrides are edited
// as a form that writes: a save reads the list just before and sends it with only this window's
// changes over it. A binding the user's other window saved meanwhile is kept; where that window
// changed the same action, nothing is sent, the user is told once, and the next save sends this
// window's binding.
import { useSyncExternalStore } from "react";

import { readAgainWhile } from "@/lib/writes/read-again";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { toast } from "sonner";

import { afterSave, formStep, notSavedText, openForm, type FormState } from "@/lib/admin/edited-form";
import { AppLogger } from "@/lib/logger";
import { getUserShortcuts, saveUserShortcuts } from "@/lib/server-api";

import { findAction, SHORTCUT_ACTIONS, type ShortcutAction } from "./catalog";
import { parseCombo } from "./combo";

export interface SavedBinding {
  actionId: string;
  binding: string;
}

/** An action the user's other window bound while this one's change of it is not saved: its combination there. */
export interface ShortcutClash {
  actionId: string;
  theirs: string;
}

export interface ShortcutState {
  overrides: ReadonlyMap<string, string>;
  loaded: boolean;
  // Effective combination per action id, in catalogue order.
  bindings: Readonly<Record<string, string>>;
  clashes: readonly ShortcutClash[];
}

function effective(overrides: ReadonlyMap<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const a of SHORTCUT_ACTIONS) out[a.id] = overrides.get(a.id) ?? a.defaultBinding;
  return out;
}

const EMPTY: ShortcutState = { overrides: new Map(), loaded: false, bindings: effective(new Map()), clashes: [] };

let state: ShortcutState = EMPTY;

// Every action's override as an edited form over the list last read: "" for the default.
type Overrides = Record<string, string>;
const formOf = (overrides: ReadonlyMap<string, string>): Overrides => Object.fromEntries(SHORTCUT_ACTIONS.map((a) => [a.id, overrides.get(a.id) ?? ""]));
const overridesOf = (values: Overrides) => new Map(Object.entries(values).filter(([id, binding]) => keepsOverride(id, binding)));
const unedited = (): FormState<Overrides> => openForm(formOf(new Map()));
let form = unedited();
// What the other window bound where this one's change was held: the note, while that change stays unsaved.
let theirs: Overrides = {};
// Saves under way, with the lists they sent: those bindings read back are this window's own.
let saving = 0;
const outgoing = new Set<Overrides>();
let started: Promise<void> | null = null;
// Bumped by clearShortcuts, so a load still under way for the last user is dropped.
let generation = 0;
const readers = new Set<() => void>();

function publish(overrides: ReadonlyMap<string, string>, loaded: boolean) {
  // A note lasts while this window's own binding of the action is still unsaved.
  theirs = Object.fromEntries(Object.entries(theirs).filter(([id]) => form.values[id] !== form.base[id]));
  const clashes = Object.entries(theirs).map(([actionId, binding]) => ({ actionId, theirs: binding || (findAction(actionId)?.defaultBinding ?? "") }));
  state = { overrides, loaded, bindings: effective(overrides), clashes };
  for (const tell of readers) tell();
}

/**
 * The stored list taken into the form: the actions this window left alone follow it; answers the
 * actions the other window changed that this one changed too. A binding this window sent and is
 * still waiting on is its own.
 */
function takeIn(stored: Overrides): string[] {
  let base = form.base;
  for (const sent of outgoing) for (const [id, binding] of Object.entries(sent)) if (stored[id] === binding) base = { ...base, [id]: binding };
  const { state: next, clashes } = formStep({ ...form, base }, { type: "push", stored });
  form = next;
  for (const id of clashes) theirs = { ...theirs, [id]: stored[id] };
  return clashes;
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
      if (saving > 0) takeIn(stored);
      else {
        form = openForm(stored);
        theirs = {};
      }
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
  form = formStep(form, { type: "key", patch: values }).state;
  publish(overridesOf(form.values), state.loaded);
}

async function save(): Promise<boolean> {
  const mine = generation;
  saving += 1;
  let sent: Overrides | null = null;
  try {
    const stored = await readStored();
    if (mine !== generation) return false;
    const clashes = takeIn(stored);
    publish(overridesOf(form.values), state.loaded);
    if (clashes.length > 0) {
      const labels = clashes.map((id) => findAction(id)?.label ?? id);
      toast.warning(notSavedText("another window of yours", labels, "record the keys again"));
      return false;
    }
    sent = form.values;
    outgoing.add(sent);
    await saveUserShortcuts([...overridesOf(sent)].map(([actionId, binding]) => ({ actionId, binding })));
    if (mine === generation) {
      form = { ...form, ...afterSave(form, sent, sent) };
      publish(overridesOf(form.values), state.loaded);
    }
    return true;
  } catch (err) {
    logWriteError("[Shortcuts] Failed to save shortcuts:", err);
    // One whose answer did not come is read again once settled: the keys follow what the server holds.
    toastWriteError(err, "Failed to save shortcut — it will revert on reload");
    return false;
  } finally {
    saving -= 1;
    if (sent) outgoing.delete(sent);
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
  theirs = {};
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
