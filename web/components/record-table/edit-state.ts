"use client";
// Which row of a table is being edited and whether its add row is open, held outside React state:
// the table reads the edited row to draw the inline row in its place, and each cell history reads
// whether histories are off, drawing again only when what it shows changes. Opening or closing
// an edit so draws that row and the cells with a history, not every row of the page.
import { createContext, useContext, useSyncExternalStore } from "react";

export interface EditState {
  /** The record being edited and the column to focus in it. */
  editing: { id: string; field: string } | null;
  addOpen: boolean;
}

export interface EditStore {
  get(): EditState;
  set(change: Partial<EditState>): void;
  subscribe(listener: () => void): () => void;
}

export function createEditStore(): EditStore {
  let state: EditState = { editing: null, addOpen: false };
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(change) {
      const next = { ...state, ...change };
      if (next.editing === state.editing && next.addOpen === state.addOpen) return;
      state = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The cell histories are off while a row is edited or the add row is open. */
export const historiesOff = (state: EditState) => state.addOpen || state.editing !== null;

/** The store of the table around a cell; null outside a table. */
export const EditStoreContext = createContext<EditStore | null>(null);

export const useEditStore = () => useContext(EditStoreContext);

const NEVER = () => () => {};

/** A part of the store's state; the caller draws again only when that part changes. */
export function useEditState<T>(store: EditStore | null, select: (state: EditState | null) => T): T {
  const read = () => select(store ? store.get() : null);
  return useSyncExternalStore(store ? store.subscribe : NEVER, read, read);
}
