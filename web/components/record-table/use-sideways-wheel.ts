"use client";

import { useEffect, type RefObject } from "react";

/**
 * A wide grid turns a mostly vertical wheel (without Shift) into sideways scrolling, unless the
 * grid can still scroll vertically that way.
 */
export function useSidewaysWheel(box: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (e.shiftKey || el.scrollWidth <= el.clientWidth || Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
      const canScrollVertically = el.scrollHeight > el.clientHeight;
      const atEnd = e.deltaY > 0 ? el.scrollTop + el.clientHeight >= el.scrollHeight - 1 : el.scrollTop <= 0;
      if (canScrollVertically && !atEnd) return;
      el.scrollLeft += e.deltaY;
      e.preventDefault();
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [box]);
}
