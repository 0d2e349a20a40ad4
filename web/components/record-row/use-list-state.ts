"use client";
// A list in React state whose changes are worked out once, on the newest list, when they are
// made. An updater handed to React runs again whenever a drawing under way starts over, and a
// list built anew each time is a new list to the table, which then builds all its rows again.
import { useCallback, useRef, useState } from "react";

export type ListChange<T> = (list: readonly T[]) => readonly T[];

/** The list, the change (a transition when made inside startTransition), and the newest list. */
export function useListState<T>(): [readonly T[], (change: ListChange<T>) => void, () => readonly T[]] {
  const [list, setList] = useState<readonly T[]>([]);
  const newest = useRef(list);
  const change = useCallback((fn: ListChange<T>) => {
    const next = fn(newest.current);
    newest.current = next;
    // Set even when the newest list is already so: the change that made it may still wait in
    // another drawing (a transition of its own), and this change's drawing must show it too.
    // React drops a set that changes nothing when no drawing waits.
    setList(next);
  }, []);
  const current = useCallback(() => newest.current, []);
  return [list, change, current];
}
