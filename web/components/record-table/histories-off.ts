"use client";
// Whether a table's cell histories are off: they are while a row is edited or the add row is
// open. The table tells its cells through this small store rather than through a prop of every
// row, and a cell draws again only when what it shows changes (the cells with a history icon),
// so opening or closing an edit draws that row alone.
import { createContext, useContext, useSyncExternalStore } from "react";

export interface HistoriesOff {
  get(): boolean;
  set(off: boolean): void;
  subscribe(listener: () => void): () => void;
}

export function createHistoriesOff(): HistoriesOff {
  let off = false;
  const listeners = new Set<() => void>();
  return {
    get: () => off,
    set(next) {
      if (next === off) return;
      off = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The store of the table around a cell; null outside a table, where histories are never off. */
export const HistoriesOffContext = createContext<HistoriesOff | null>(null);

export const useTableHistories = () => useContext(HistoriesOffContext);

const NEVER = () => () => {};

/** Whether the table's histories are off, for a caller that `cares` (else always false). */
export function useHistoriesOff(table: HistoriesOff | null, cares: boolean): boolean {
  const read = () => cares && table !== null && table.get();
  return useSyncExternalStore(table ? table.subscribe : NEVER, read, read);
}
