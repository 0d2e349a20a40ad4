"use client";

import type { Column } from "@tanstack/react-table";
import { useCallback, useRef } from "react";

import { isColumnSearchable } from "@/lib/records/search";

/**
 * The table's `getColumnCanGlobalFilter`: whether the search looks in a column, judged on the
 * rows given last (read when the table asks, which may be after a render that changed them).
 */
export function useSearchableColumns<T>(data: readonly T[]): (column: Column<T, unknown>) => boolean {
  const dataRef = useRef(data);
  dataRef.current = data;
  return useCallback(
    (column: Column<T, unknown>) =>
      isColumnSearchable(
        { hasAccessor: Boolean(column.accessorFn), enableGlobalFilter: column.columnDef.enableGlobalFilter },
        (function* () {
          const rows = dataRef.current;
          for (let i = 0; i < rows.length; i++) yield column.accessorFn!(rows[i], i);
        })(),
      ),
    [],
  );
}
