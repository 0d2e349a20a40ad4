"use client";
// The success toasts of a row's saves, shown once the drawing the save ends is committed (the row
// closed, or its new values taken): a toast draws at once, on its own, and would start a drawing
// of the list under way over again.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

/**
 * Answers `later(text)`, which keeps a toast for the row's next commit (call it in the transition
 * that ends the save) or its unmounting; a row already gone shows it at once.
 */
export function useToldAfterCommit(mounted: { current: boolean }) {
  const told = useRef<string[]>([]);
  const [count, setCount] = useState(0);
  const now = useCallback(() => {
    for (const text of told.current.splice(0)) toast.success(text);
  }, []);
  useEffect(now, [count, now]);
  useEffect(() => now, [now]);
  const later = (text: string | null) => {
    if (text === null) return;
    told.current.push(text);
    if (mounted.current) setCount((n) => n + 1);
    else now();
  };
  return later;
}
