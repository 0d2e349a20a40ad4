"use client";

import { KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { sortableKeyboardCoordinates } from "@dnd-kit/sortable";
import type { ColumnSizingState } from "@tanstack/react-table";
import { useCallback, useMemo, useRef, useState } from "react";

import type { ColumnTypeConfig } from "@/lib/records/search";
import { moveColumn, reconcileColumnOrder } from "@/lib/records/table";

/** A drag starts only after the pointer moved this far, so a press on the label still sorts. */
export const DRAG_ACTIVATION_PX = 8;
const POINTER_OPTIONS = { activationConstraint: { distance: DRAG_ACTIVATION_PX } };
const KEYBOARD_OPTIONS = { coordinateGetter: sortableKeyboardCoordinates };

/**
 * Column order, widths and display types, and the drag-and-drop that moves headers. The order
 * follows the set of columns (ids that left dropped, new ones appended).
 */
export function useColumnLayout(columnIds: readonly string[], start: () => { order: string[]; sizing: ColumnSizingState; types: ColumnTypeConfig }) {
  // Worked out once, as the table first draws.
  const [first] = useState(start);
  const [chosenOrder, setColumnOrder] = useState<readonly string[]>(first.order);
  const [columnSizing, setColumnSizing] = useState<ColumnSizingState>(first.sizing);
  const [columnTypes, setColumnTypes] = useState<ColumnTypeConfig>(first.types);

  // The order drawn is the chosen one fitted to the columns there are, worked out as the table
  // draws rather than set after it: a table whose columns change as it first shows (the delete
  // right is answered later) draws its rows once for each set of columns, not once more for the
  // order. The ids' text stands for the list: a new array with the same ids changes nothing.
  const key = columnIds.join("\u0000");
  const ids = useRef(columnIds);
  ids.current = columnIds;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const columnOrder = useMemo(() => reconcileColumnOrder(chosenOrder, columnIds), [chosenOrder, key]);

  // Options that stay the same object keep the sensors the same, and with them the header.
  const sensors = useSensors(useSensor(PointerSensor, POINTER_OPTIONS), useSensor(KeyboardSensor, KEYBOARD_OPTIONS));

  const onDragEnd = useCallback((event: DragEndEvent) => {
    const { active, over } = event;
    if (!over || active.id === over.id) return;
    setColumnOrder((chosen) => {
      const order = reconcileColumnOrder(chosen, ids.current);
      const next = moveColumn(order, String(active.id), String(over.id));
      return next.every((id, i) => id === order[i]) ? chosen : next;
    });
  }, []);

  const setColumnType = useCallback((id: string, setting: ColumnTypeConfig[string]) => {
    setColumnTypes((types) => ({ ...types, [id]: setting }));
  }, []);

  return { columnOrder, setColumnOrder, columnSizing, setColumnSizing, columnTypes, setColumnType, setColumnTypes, sensors, onDragEnd };
}
