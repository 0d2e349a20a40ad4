"use client";

import { closestCenter, DndContext, type DragEndEvent, type SensorDescriptor, type SensorOptions } from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext } from "@dnd-kit/sortable";
import type { ColumnSizingState, Header, HeaderGroup, SortingState } from "@tanstack/react-table";
import { memo, useCallback, useEffect, useState, type ReactNode, type Ref } from "react";
import { flushSync } from "react-dom";

import type { ColumnType, ColumnTypeConfig, ColumnTypeSetting } from "@/lib/records/search";

import { effectiveSetting } from "./columns";
import { PlainHeader, SortableColumnHeader } from "./sortable-header";

const PLAIN_HEADERS = new Set(["expand", "actions", "select"]);

export interface TableHeaderProps<T> {
  headerGroups: HeaderGroup<T>[];
  columnOrder: readonly string[];
  columnTypes: ColumnTypeConfig;
  onType: (columnId: string, setting: ColumnTypeSetting) => void;
  sensors: SensorDescriptor<SensorOptions>[];
  onDragEnd: (event: DragEndEvent) => void;
  headerRef: Ref<HTMLTableSectionElement>;
  // What the headers show besides their columns; a change of any draws them again.
  sorting: SortingState;
  columnSizing: ColumnSizingState;
  resizing: string | false;
  /** The columns' filters, which the filter buttons show. */
  columnFilters: unknown;
  /** The select-all box: "all", "some" or "none" of the page's rows. */
  pageSelection: string;
}

interface ColumnHeaderProps<T> {
  header: Header<T, unknown>;
  type: ColumnType;
  onType: (columnId: string, setting: ColumnTypeSetting) => void;
  // What the header shows of the table's state: a sort or a resize draws only the headers it
  // changes.
  sorted: false | "asc" | "desc";
  size: number;
  resizing: boolean;
  filter: unknown;
  armed: boolean;
}

const ColumnHeader = memo(function ColumnHeader<T>({ header, type, onType, armed }: ColumnHeaderProps<T>) {
  return <SortableColumnHeader header={header} type={type} onType={(setting) => onType(header.column.id, setting)} armed={armed} />;
}) as <T>(props: ColumnHeaderProps<T> & { key?: string }) => ReactNode;

// A sortable per header is a good part of drawing a grid: they are set up once the rows show and
// the window is idle, or at once when the pointer comes over the headers or focus enters them,
// before a press or key there can start a drag. A grid drawn before its rows show (`waiting`)
// starts waiting for the idle window when they do.
export function useArmed(waiting = false) {
  const [armed, setArmed] = useState(false);
  const arm = useCallback(() => flushSync(() => setArmed(true)), []);
  useEffect(() => {
    if (armed || waiting) return;
    const arm = () => setArmed(true);
    if (typeof requestIdleCallback === "function") {
      const id = requestIdleCallback(arm, { timeout: 1000 });
      return () => cancelIdleCallback(id);
    }
    const id = setTimeout(arm, 200);
    return () => clearTimeout(id);
  }, [armed, waiting]);
  return [armed, armed ? undefined : arm] as const;
}

// The drag announcements are divs, which may not sit in a <thead>: they go to the body.
const DRAG_ANNOUNCEMENTS = { container: typeof document === "undefined" ? undefined : document.body };

function TableHeaderInner<T>(props: TableHeaderProps<T>) {
  const { headerGroups, columnOrder, columnTypes, onType } = props;
  const [armed, arm] = useArmed();
  return (
    <thead ref={props.headerRef} className="bg-background sticky top-0 z-[1]" onPointerEnter={arm} onFocus={arm}>
      <DndContext sensors={props.sensors} collisionDetection={closestCenter} onDragEnd={props.onDragEnd} accessibility={DRAG_ANNOUNCEMENTS}>
        <SortableContext items={columnOrder as string[]} strategy={horizontalListSortingStrategy}>
          {headerGroups.map((group) => (
            <tr key={group.id}>
              {group.headers.map((header) =>
                PLAIN_HEADERS.has(header.column.id) ? (
                  <PlainHeader key={header.id} header={header} />
                ) : (
                  <ColumnHeader
                    key={header.id}
                    header={header}
                    type={effectiveSetting(columnTypes, header.column.id, header.column.columnDef.meta).type}
                    onType={onType}
                    sorted={header.column.getIsSorted()}
                    size={header.getSize()}
                    resizing={header.column.getIsResizing()}
                    filter={header.column.getFilterValue()}
                    armed={armed}
                  />
                ),
              )}
            </tr>
          ))}
        </SortableContext>
      </DndContext>
    </thead>
  );
}

/**
 * The grid's header row, drawn again only when the columns or what they show change: turning a
 * page or changing a record leaves it as it is.
 */
export const TableHeader = memo(TableHeaderInner) as typeof TableHeaderInner;
