"use client";

import type { Table } from "@tanstack/react-table";
import { useCallback, useEffect, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";

import { clearRecordFocus, peekRecordFocus, VELK_FOCUS_RECORD, type FocusRecordDetail } from "@/lib/records/focus-handoff";
import type { PaginationState } from "@/lib/records/search";

import type { TableRecord } from "./types";

export const FOCUS_FLASH_MS = 4200;
const SCROLL_TRIES = 20;
const SCROLL_INTERVAL_MS = 50;

/**
 * Shows a record asked for by another part of the window: turns to its page among the rows as
 * shown, scrolls it to the middle and flashes it until 4.2 s after the last request.
 */
export function useRecordFocus<T extends TableRecord>(
  table: Table<T>,
  data: readonly T[],
  setPagination: Dispatch<SetStateAction<PaginationState>>,
  container: RefObject<HTMLElement | null>,
) {
  const [focus, setFocus] = useState<{ id: string; at: number } | null>(null);
  const tableRef = useRef(table);
  tableRef.current = table;
  const dataRef = useRef(data);
  dataRef.current = data;

  const turnToPageOf = useCallback(
    (id: string) => {
      const rows = tableRef.current.getPrePaginationRowModel().rows;
      const position = rows.findIndex((r) => r.id === id);
      if (position === -1) return;
      setPagination((p) => {
        // Before the page size is known a page holds one row; sizing the page keeps that row on it.
        const pageIndex = Math.floor(position / Math.max(1, p.pageSize));
        return pageIndex === p.pageIndex ? p : { ...p, pageIndex };
      });
    },
    [setPagination],
  );

  const focusRecord = useCallback(
    (id: string): boolean => {
      if (!dataRef.current.some((r) => String(r.id) === id)) return false;
      turnToPageOf(id);
      setFocus({ id, at: Date.now() });
      return true;
    },
    [turnToPageOf],
  );

  // A page resized while the record flashes (rows measured again once drawn) keeps it on its page:
  // resizing keeps the page's first row, which need not be the record's.
  const focusRef = useRef(focus);
  focusRef.current = focus;
  const pageSize = table.getState().pagination.pageSize;
  useEffect(() => {
    if (focusRef.current) turnToPageOf(focusRef.current.id);
  }, [pageSize, turnToPageOf]);

  // The pending request is tried at start and whenever the records change.
  useEffect(() => {
    const pending = peekRecordFocus();
    if (pending !== null && focusRecord(pending)) clearRecordFocus();
  }, [data, focusRecord]);

  useEffect(() => {
    const onFocus = (e: Event) => {
      const id = (e as CustomEvent<FocusRecordDetail>).detail?.recordId;
      if (id !== undefined && id !== null) focusRecord(String(id));
    };
    window.addEventListener(VELK_FOCUS_RECORD, onFocus);
    return () => window.removeEventListener(VELK_FOCUS_RECORD, onFocus);
  }, [focusRecord]);

  useEffect(() => {
    if (!focus) return;
    let tries = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const scroll = () => {
      const row = container.current?.querySelector<HTMLElement>(`[data-row-id="${CSS.escape(focus.id)}"]`);
      if (row) row.scrollIntoView({ block: "center", behavior: "smooth" });
      else if (++tries < SCROLL_TRIES) timer = setTimeout(scroll, SCROLL_INTERVAL_MS);
    };
    scroll();
    const end = setTimeout(() => setFocus((f) => (f === focus ? null : f)), FOCUS_FLASH_MS);
    return () => {
      clearTimeout(end);
      if (timer) clearTimeout(timer);
    };
  }, [focus, container]);

  return focus?.id ?? null;
}
