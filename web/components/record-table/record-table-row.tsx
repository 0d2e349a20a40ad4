"use client";

import type { ColumnSizingState, Row } from "@tanstack/react-table";
import { memo, type PointerEvent, type Ref } from "react";

import type { ColumnTypeConfig } from "@/lib/records/search";
import { isDocsCellMarked, isEmptyFieldMarked, type RowAlert } from "@/lib/records/table";
import type { DocumentConfig, RecordKind } from "@/lib/server-api";
import { cn } from "@/lib/utils";

import { ActionsCell } from "./actions-cell";
import { renderTypedCell } from "./cells/typed-cell";
import { effectiveSetting } from "./columns";
import { DocumentsCell } from "./documents-cell";
import type { ActionItem, RecordTableSlots, TableRecord } from "./types";

const NO_HISTORY = new Set(["expand", "actions", "narration"]);
const NO_EDIT_CLICK = new Set(["actions", "narration", "docs", "select"]);

export interface AlertPointer {
  show(message: string, severity: RowAlert["severity"], x: number, y: number): void;
  hide(): void;
}

export interface RecordTableRowProps<T extends TableRecord> {
  row: Row<T>;
  record: T;
  selected: boolean;
  pending: boolean;
  focused: boolean;
  alert?: RowAlert;
  columnTypes: ColumnTypeConfig;
  columnSizing: ColumnSizingState;
  columnOrder: readonly string[];
  columnCount: number;
  documentConfigs?: DocumentConfig[];
  onUpdate?: (id: string, changes: Record<string, unknown>) => Promise<unknown>;
  kind: RecordKind;
  historyDisabled: boolean;
  onEditCell?: (recordId: string, columnId: string) => void;
  onHistory: (record: T) => void;
  customActions?: (record: T) => ActionItem[];
  getDocuments?: (record: T) => unknown;
  alertPointer: AlertPointer;
  slots?: RecordTableSlots;
  rowRef?: Ref<HTMLTableRowElement>;
}

function cellUnder(e: PointerEvent): HTMLElement | null {
  return (e.target as HTMLElement | null)?.closest?.("td") ?? null;
}

function RecordTableRowInner<T extends TableRecord>(props: RecordTableRowProps<T>) {
  const { row, record, selected, pending, focused, alert, columnTypes, documentConfigs, onUpdate, kind, historyDisabled, slots } = props;
  const recordId = String(record.id);
  const CellWrapper = slots?.CellWrapper;

  const onEnter = (e: PointerEvent) => {
    if (!alert) return;
    const td = cellUnder(e);
    if (!td || td.dataset.columnId === "docs") return;
    const box = td.getBoundingClientRect();
    props.alertPointer.show(alert.message, alert.severity, box.left + box.width / 2, box.top);
  };
  const onMove = (e: PointerEvent) => {
    if (!alert) return;
    if (cellUnder(e)?.dataset.columnId === "docs") props.alertPointer.hide();
    else props.alertPointer.show(alert.message, alert.severity, e.clientX, e.clientY);
  };

  return (
    <tr
      ref={props.rowRef}
      data-row-id={recordId}
      data-state={selected ? "selected" : undefined}
      data-pending={pending ? "" : undefined}
      className={cn(
        "hover:bg-muted/40 data-[state=selected]:bg-muted border-b",
        pending && "row-pending",
        alert?.severity === "warning" && "row-alert-warning",
        alert?.severity === "info" && "row-alert-info",
        focused && "row-focus-flash",
      )}
      onPointerEnter={alert ? onEnter : undefined}
      onPointerMove={alert ? onMove : undefined}
      onPointerLeave={alert ? props.alertPointer.hide : undefined}
    >
      {row.getVisibleCells().map((cell) => {
        const columnId = cell.column.id;
        const meta = cell.column.columnDef.meta;
        const setting = effectiveSetting(columnTypes, columnId, meta);
        const value = cell.getValue();
        let content;
        let marked = false;
        if (columnId === "select") {
          content = (
            <span className="flex justify-center" onClick={(e) => e.stopPropagation()}>
              <input
                type="checkbox"
                aria-label="Select row"
                className="accent-primary size-4 cursor-pointer"
                checked={selected}
                onChange={(e) => row.toggleSelected(e.target.checked)}
              />
            </span>
          );
        } else if (columnId === "actions") {
          content = <ActionsCell onHistory={() => props.onHistory(record)} items={() => props.customActions?.(record) ?? []} />;
        } else if (columnId === "docs") {
          content = <DocumentsCell record={record} documents={value} mainType={kind} recordId={recordId} slots={slots} />;
          marked = isDocsCellMarked(value, record.paymentType, documentConfigs);
        } else {
          content = renderTypedCell({ context: cell.getContext(), setting, onUpdate });
          marked = isEmptyFieldMarked(columnId, setting.type, value);
        }
        if (CellWrapper && !NO_HISTORY.has(columnId)) {
          content = (
            <CellWrapper kind={kind} recordId={recordId} columnId={columnId} disabled={historyDisabled}>
              {content}
            </CellWrapper>
          );
        }
        const editable =
          props.onEditCell && !NO_EDIT_CLICK.has(columnId) && setting.type !== "checkbox" && !(setting.type === "select" && columnId === "paymentType");
        return (
          <td
            key={cell.id}
            data-column-id={columnId}
            style={{ width: cell.column.getSize() }}
            title={marked ? "Field is empty" : undefined}
            className={cn("overflow-hidden px-1.5 py-1 text-xs whitespace-nowrap", marked && "cell-empty")}
            onClick={editable ? () => props.onEditCell?.(recordId, columnId) : undefined}
          >
            {content}
          </td>
        );
      })}
    </tr>
  );
}

/** A body row, drawn again only when something it shows changed. */
export const RecordTableRow = memo(RecordTableRowInner) as typeof RecordTableRowInner;
