"use client";

import { flexRender, type Header } from "@tanstack/react-table";
import { ArrowDown, ArrowUp } from "lucide-react";
import { useRef, type CSSProperties } from "react";

import { isFixedColumn } from "@/lib/records/table";
import type { ColumnType, ColumnTypeSetting } from "@/lib/records/search";
import { cn } from "@/lib/utils";

import { ColumnFilterPopover } from "./column-filter-popover";
import { ColumnTypeMenu } from "./column-type-menu";
import { glyphClass } from "./row-icon";
import { SortableBinder, useSortableBinding } from "./sortable-binding";

const NO_FILTER = new Set(["select", "docs", "actions", "expand"]);
const GRIP_CLASS = `text-muted-foreground cursor-grab touch-none ${glyphClass("grip-vertical", 3.5)}`;

// The grip as its sortable describes it, until the sortable is bound.
const GRIP_ATTRIBUTES = { role: "button", tabIndex: 0, "aria-disabled": false, "aria-roledescription": "sortable" };

// A data column's header: grip to drag it, the type menu, the label that sorts, the filter and
// the resize handle. Without `onType` the header has no type menu. Its sortable (inside the
// table's drag context) is bound only once `armed`: until then the grip waits for it.
export function SortableColumnHeader<T>({
  header,
  type,
  onType,
  armed = true,
}: {
  header: Header<T, unknown>;
  type?: ColumnType;
  onType?: (setting: ColumnTypeSetting) => void;
  armed?: boolean;
}) {
  const column = header.column;
  const cell = useRef<HTMLTableCellElement>(null);
  const grip = useRef<HTMLButtonElement>(null);
  const [binding, onBinding] = useSortableBinding();
  const isDragging = binding?.isDragging ?? false;
  const style: CSSProperties = {
    width: header.getSize(),
    minWidth: column.columnDef.minSize ?? 50,
    transform: binding?.transform,
    position: "relative",
    zIndex: isDragging ? 2 : undefined,
  };
  const sorted = column.getIsSorted();
  // 36.5 px: the rows start half a pixel down, where the table's collapsed borders put them.
  return (
    <th
      ref={cell}
      style={style}
      data-column-id={column.id}
      className={cn("group/header bg-muted/60 h-[36.5px] border-b px-1.5 text-left align-middle text-xs font-semibold", isDragging && "opacity-80")}
    >
      {armed && <SortableBinder id={column.id} disabled={isFixedColumn(column.id)} cell={cell} grip={grip} onBinding={onBinding} />}
      <div className="flex items-center gap-1">
        {!isFixedColumn(column.id) && (
          <button
            type="button"
            ref={grip}
            aria-label={`Move column ${column.id}`}
            data-slot="column-grip"
            className={GRIP_CLASS}
            {...(binding?.attributes ?? GRIP_ATTRIBUTES)}
            {...binding?.listeners}
          />
        )}
        {type && onType && <ColumnTypeMenu column={column} type={type} onType={onType} />}
        <button
          type="button"
          data-slot="column-label"
          className="flex min-w-0 flex-1 items-center gap-1 truncate text-left"
          onClick={column.getToggleSortingHandler()}
        >
          <span className="truncate">{flexRender(column.columnDef.header, header.getContext())}</span>
          {sorted === "asc" && <ArrowUp className="size-3 shrink-0" />}
          {sorted === "desc" && <ArrowDown className="size-3 shrink-0" />}
        </button>
        {!NO_FILTER.has(column.id) && <ColumnFilterPopover column={column} />}
      </div>
      {column.getCanResize() && (
        <div
          role="separator"
          aria-label={`Resize ${column.id}`}
          data-slot="column-resizer"
          onMouseDown={header.getResizeHandler()}
          onTouchStart={header.getResizeHandler()}
          onClick={(e) => e.stopPropagation()}
          className={cn(
            "absolute top-0 right-0 h-full w-1.5 cursor-col-resize touch-none select-none",
            column.getIsResizing() ? "bg-primary" : "hover:bg-border",
          )}
        />
      )}
    </th>
  );
}

/** A header that neither moves nor sorts: selection, actions and a caller's expander. */
export function PlainHeader<T>({ header }: { header: Header<T, unknown> }) {
  return (
    <th
      style={{ width: header.getSize() }}
      data-column-id={header.column.id}
      className="bg-muted/60 h-[36.5px] border-b px-1.5 text-left align-middle text-xs font-semibold"
    >
      {header.isPlaceholder ? null : flexRender(header.column.columnDef.header, header.getContext())}
    </th>
  );
}
