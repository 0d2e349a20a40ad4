"use client";

// The working year, kept in local storage and shared by every reader in the window.
import { createContext, useCallback, useContext, useMemo, useSyncExternalStore, type ReactNode } from "react";

import { STORAGE_KEYS } from "@/lib/constants";

// Taken once when the script loads.
const CURRENT_YEAR = new Date().getFullYear();

export function parseStoredYear(text: string | null, fallback: number = CURRENT_YEAR): number {
  if (text === null) return fallback;
  const year = Number.parseInt(text, 10);
  return Number.isNaN(year) ? fallback : year;
}

export function readStoredYear(): number {
  try {
    return parseStoredYear(window.localStorage.getItem(STORAGE_KEYS.SELECTED_YEAR));
  } catch {
    return CURRENT_YEAR;
  }
}

const readers = new Set<() => void>();

function subscribe(reader: () => void): () => void {
  readers.add(reader);
  // Other windows sharing the storage.
  const onStorage = (e: StorageEvent) => {
    if (e.key === STORAGE_KEYS.SELECTED_YEAR) reader();
  };
  window.addEventListener("storage", onStorage);
  return () => {
    readers.delete(reader);
    window.removeEventListener("storage", onStorage);
  };
}

export function storeYear(year: number): void {
  try {
    window.localStorage.setItem(STORAGE_KEYS.SELECTED_YEAR, String(year));
  } catch {
    // A storage failure leaves the stored year as it was.
  }
  for (const tell of readers) tell();
}

interface YearContextValue {
  year: number;
  setYear: (year: number) => void;
}

const YearContext = createContext<YearContextValue | null>(null);

export function YearProvider({ children }: { children: ReactNode }) {
  const year = useSyncExternalStore(subscribe, readStoredYear, () => CURRENT_YEAR);
  const setYear = useCallback((next: number) => storeYear(next), []);
  const value = useMemo(() => ({ year, setYear }), [year, setYear]);
  return <YearContext.Provider value={value}>{children}</YearContext.Provider>;
}

export function useYear(): YearContextValue {
  const value = useContext(YearContext);
  if (!value) throw new Error("useYear must be used within a YearProvider");
  return value;
}
