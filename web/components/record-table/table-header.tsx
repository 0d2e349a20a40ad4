"use client";

import { closestCenter, DndContext, type DragEndEvent, type SensorDescriptor, type SensorOptions } from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext } from "@dnd-kit/sortable";
import type { ColumnSizingState, HeaderGroup, RowModel, SortingState } from "@tanstack/react-table";
import { memo, type Ref } from "react";

import type { ColumnTypeConfig, ColumnTypeSetting } from "@/lib/records/search";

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
  /** The rows the filter lists count. */
  filtered: RowModel<T>;
  /** The select-all box: "all", "some" or "none" of the page's rows. */
  pageSelection: string;
}

function TableHeaderInner<T>(props: TableHeaderProps<T>) {
  const { headerGroups, columnOrder, columnTypes, onType } = props;
  return (
    <thead ref={props.headerRef} className="bg-background sticky top-0 z-[1]">
      <DndContext sensors={props.sensors} collisionDetection={closestCenter} onDragEnd={props.onDragEnd}>
        <SortableContext items={columnOrder as string[]} strategy={horizontalListSortingStrategy}>
          {headerGroups.map((group) => (
            <tr key={group.id}>
              {group.headers.map((header) =>
                PLAIN_HEADERS.has(header.column.id) ? (
                  <PlainHeader key={header.id} header={header} />
                ) : (
                  <SortableColumnHeader
                    key={header.id}
                    header={header}
                    type={effectiveSetting(columnTypes, header.column.id, header.column.columnDef.meta).type}
                    onType={(setting) => onType(header.column.id, setting)}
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
