"use client";

import { KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { sortableKeyboardCoordinates } from "@dnd-kit/sortable";
import type { ColumnSizingState } from "@tanstack/react-table";
import { useCallback, useEffect, useState } from "react";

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
export function useColumnLayout(columnIds: readonly string[], start: { order: string[]; sizing: ColumnSizingState; types: ColumnTypeConfig }) {
  const [columnOrder, setColumnOrder] = useState<readonly string[]>(start.order);
  const [columnSizing, setColumnSizing] = useState<ColumnSizingState>(start.sizing);
  const [columnTypes, setColumnTypes] = useState<ColumnTypeConfig>(start.types);

  const key = columnIds.join("\u0000");
  useEffect(() => {
    setColumnOrder((order) => reconcileColumnOrder(order, columnIds));
    // The ids' text stands for the list: a new array with the same ids changes nothing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  // Options that stay the same object keep the sensors the same, and with them the header.
  const sensors = useSensors(useSensor(PointerSensor, POINTER_OPTIONS), useSensor(KeyboardSensor, KEYBOARD_OPTIONS));

  const onDragEnd = useCallback((event: DragEndEvent) => {
    const { active, over } = event;
    if (!over || active.id === over.id) return;
    setColumnOrder((order) => {
      const next = moveColumn(order, String(active.id), String(over.id));
      return next.every((id, i) => id === order[i]) ? order : next;
    });
  }, []);

  const setColumnType = useCallback((id: string, setting: ColumnTypeConfig[string]) => {
    setColumnTypes((types) => ({ ...types, [id]: setting }));
  }, []);

  return { columnOrder, setColumnOrder, columnSizing, setColumnSizing, columnTypes, setColumnType, sensors, onDragEnd };
}
