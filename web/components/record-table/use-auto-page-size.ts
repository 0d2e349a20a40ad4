"use client";

import { useEffect, useRef, type Dispatch, type SetStateAction } from "react";

import { resizedPagination, rowsThatFit, type PaginationState } from "@/lib/records/search";

/**
 * Keeps the page as long as the rows that fit the grid's box: references for the scroll box, its
 * header and its first body row. Sizes are applied at most once per animation frame.
 */
export function useAutoPageSize(setPagination: Dispatch<SetStateAction<PaginationState>>) {
  const containerRef = useRef<HTMLDivElement | null>(null);
  const headerRef = useRef<HTMLTableSectionElement | null>(null);
  const firstRowRef = useRef<HTMLTableRowElement | null>(null);
  useEffect(() => {
    const box = containerRef.current;
    if (!box) return;
    let frame = 0;
    const apply = () => {
      frame = 0;
      const size = rowsThatFit(
        box.getBoundingClientRect().height,
        headerRef.current?.getBoundingClientRect().height,
        firstRowRef.current?.getBoundingClientRect().height,
      );
      setPagination((state) => resizedPagination(state, size));
    };
    const schedule = () => {
      if (frame) cancelAnimationFrame(frame);
      frame = requestAnimationFrame(apply);
    };
    apply();
    const observer = new ResizeObserver(schedule);
    observer.observe(box);
    return () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [setPagination]);
  return { containerRef, headerRef, firstRowRef };
}
