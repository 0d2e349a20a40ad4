"use client";

import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useCallback, useLayoutEffect, useState, type RefObject } from "react";

/** What a header takes from its sortable: the grip's attributes and listeners, its move. */
export interface SortableBinding {
  attributes: ReturnType<typeof useSortable>["attributes"];
  listeners: ReturnType<typeof useSortable>["listeners"];
  /** The header's move while a drag is on, as a CSS transform. */
  transform: string | undefined;
  isDragging: boolean;
}

const sameBinding = (a: SortableBinding | null, b: SortableBinding) =>
  a !== null && a.attributes === b.attributes && a.listeners === b.listeners && a.transform === b.transform && a.isDragging === b.isDragging;

/**
 * A header's sortable, held apart from the header: mounted when the header is armed, it binds
 * the header's cell and grip that are already drawn and hands back what they show, so arming
 * neither builds the cell again nor takes the focus from its grip.
 */
export function SortableBinder({
  id,
  disabled,
  cell,
  grip,
  onBinding,
}: {
  id: string;
  disabled: boolean;
  cell: RefObject<HTMLElement | null>;
  grip: RefObject<HTMLElement | null>;
  onBinding: (binding: SortableBinding) => void;
}) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, isDragging } = useSortable({ id, disabled });
  useLayoutEffect(() => {
    setNodeRef(cell.current);
    setActivatorNodeRef(grip.current);
  });
  const move = CSS.Translate.toString(transform) || undefined;
  useLayoutEffect(() => onBinding({ attributes, listeners, transform: move, isDragging }), [attributes, listeners, move, isDragging, onBinding]);
  return null;
}

/** The binding a header shows, kept while its sortable hands back the same. */
export function useSortableBinding() {
  const [binding, setBinding] = useState<SortableBinding | null>(null);
  const onBinding = useCallback((next: SortableBinding) => setBinding((b) => (sameBinding(b, next) ? b : next)), []);
  return [binding, onBinding] as const;
}
