"use client";
// Whether the window is inactive now: hidden, unfocused, or blurred within the last moments (a
// switch to another window blurs the box first and the window right after).
import { useCallback, useEffect, useRef } from "react";

import { NEVER, windowInactiveAt } from "@/lib/records/inline/focus-rules";

export function useWindowInactive(): () => boolean {
  const windowBlur = useRef(NEVER);
  useEffect(() => {
    const onBlur = () => (windowBlur.current = Date.now());
    const onVisibility = () => document.hidden && onBlur();
    window.addEventListener("blur", onBlur);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("blur", onBlur);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);
  return useCallback(
    () =>
      typeof document === "undefined"
        ? false
        : windowInactiveAt({ hidden: document.hidden, hasFocus: document.hasFocus() }, { mouseDown: NEVER, navigationKey: NEVER, windowBlur: windowBlur.current }, Date.now()),
    [],
  );
}
