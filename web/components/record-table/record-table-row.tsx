"use client";

import type { Column, Row } from "@tanstack/react-table";
import { Fragment, memo, type PointerEvent, type Ref } from "react";

import type { ColumnTypeConfig, ColumnTypeSetting } from "@/lib/records/search";
import { isDocsCellMarked, isEmptyFieldMarked, type RowAlert } from "@/lib/records/table";
import type { DocumentConfig, RecordKind } from "@/lib/server-api";

import { ActionsCell } from "./actions-cell";
import { drawTypedCell } from "./cells/typed-cell";
import { effectiveSetting } from "./columns";
import { DocumentsCell } from "./documents-cell";
import type { ActionItem, RecordTableSlots, TableRecord } from "./types";

const NO_HISTORY = new Set(["expand", "actions", "narration"]);
const NO_EDIT_CLICK = new Set(["actions", "narration", "docs", "select"]);
// Drawings that hold no state of their own: a row element that moves on to another record keeps
// these and only their text changes. Everything else is drawn afresh for each record.
const STATELESS_TYPES = new Set(["text", "number", "date", "checkbox"]);

// The classes hold no conflicting utilities, so they are joined as plain text: merging them cell
// by cell is a good part of drawing a page of rows.
// Separate borders, as the rows lay out much faster so in WebKit; drawn where the collapsed ones
// were: a line on top of each row but the first (the header's is above it; the table's own is
// below the last), and the cells' text half a pixel down in the row, as the collapsed border's
// halves put it.
const ROW_CLASS = "hover:bg-muted/40 data-[state=selected]:bg-muted [&>td]:border-t first:[&>td]:border-t-0 first:[&>td]:pt-1";
const CELL_CLASS = "overflow-clip px-1.5 pt-[3.5px] pb-[4.5px] text-xs whitespace-nowrap";
const LOOK_CLASS = { number: " text-right tabular-nums", date: " tabular-nums" } as const;
const SELECT_BOX_CLASS = "accent-primary mx-auto block size-4 cursor-pointer";
const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

function rowClass(pending: boolean, severity: RowAlert["severity"] | undefined, focused: boolean): string {
  let c = ROW_CLASS;
  if (pending) c += " row-pending";
  if (severity === "warning") c += " row-alert-warning";
  else if (severity === "info") c += " row-alert-info";
  if (focused) c += " row-focus-flash";
  return c;
}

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
  /** How each visible column is drawn: a new plan draws the row again. */
  plan: ColumnPlan;
  /** The actions menu: open or closed once built for this row's record, else undefined. */
  menu: boolean | undefined;
  onMenu: (recordId: string, open: boolean) => void;
  documentConfigs?: DocumentConfig[];
  onUpdate?: (id: string, changes: Record<string, unknown>) => Promise<unknown>;
  kind: RecordKind;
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

/** What every row draws in one column, worked out once for the table's columns and types. */
export interface ColumnDrawing {
  setting: ColumnTypeSetting;
  /** Kept by a row element that moves on to another record: its text alone changes. */
  stateless: boolean;
  /** Wrapped by the page's cell wrapper (the field's history). */
  wrapped: boolean;
  /** A click on the cell opens the row for editing (when the page edits rows). */
  editClick: boolean;
  /** No drawing of the column's own: the grid's default one, the value as text. */
  plain: boolean;
}
export type ColumnPlan = ReadonlyMap<string, ColumnDrawing>;

// Selection boxes, the page's own cell drawings and in-place selects may hold state, so they
// belong to one record. The actions menu and the documents cell drop their state themselves
// when their record changes.
function isStateless(columnId: string, type: string, ownCell: boolean, editable: boolean): boolean {
  if (columnId === "actions" || columnId === "docs") return true;
  if (columnId === "select" || ownCell) return false;
  return STATELESS_TYPES.has(type) || (type === "select" && !editable);
}

/** The drawing of each visible column, from its type setting and whether the page saves changes. */
export function planColumns<T extends TableRecord>(
  columns: readonly Column<T, unknown>[],
  defaultCell: unknown,
  types: ColumnTypeConfig,
  editable: boolean,
): ColumnPlan {
  const plan = new Map<string, ColumnDrawing>();
  for (const column of columns) {
    const id = column.id;
    const setting = effectiveSetting(types, id, column.columnDef.meta);
    // Every column def has a cell drawing; the grid's default one only shows the value as text.
    const own = column.columnDef.cell;
    const ownCell = own !== undefined && own !== defaultCell;
    plan.set(id, {
      setting,
      stateless: isStateless(id, setting.type, ownCell, editable),
      wrapped: !NO_HISTORY.has(id),
      editClick: !NO_EDIT_CLICK.has(id) && setting.type !== "checkbox" && !(setting.type === "select" && id === "paymentType"),
      plain: own !== undefined && own === defaultCell,
    });
  }
  return plan;
}

function RecordTableRowInner<T extends TableRecord>(props: RecordTableRowProps<T>) {
  const { row, record, selected, pending, focused, alert, plan, documentConfigs, onUpdate, kind, slots } = props;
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
      className={rowClass(pending, alert?.severity, focused)}
      onPointerEnter={alert ? onEnter : undefined}
      onPointerMove={alert ? onMove : undefined}
      onPointerLeave={alert ? props.alertPointer.hide : undefined}
    >
      {row.getVisibleCells().map((cell) => {
        const columnId = cell.column.id;
        const drawing = plan.get(columnId)!;
        const value = cell.getValue();
        let content;
        let cellClass = CELL_CLASS;
        let marked = false;
        if (columnId === "select") {
          content = (
            <input
              type="checkbox"
              aria-label="Select row"
              className={SELECT_BOX_CLASS}
              checked={selected}
              onClick={stop}
              onChange={(e) => row.toggleSelected(e.target.checked)}
            />
          );
        } else if (columnId === "actions") {
          content = (
            <ActionsCell
              recordId={recordId}
              menu={props.menu}
              onMenu={props.onMenu}
              onHistory={() => props.onHistory(record)}
              items={() => props.customActions?.(record) ?? []}
            />
          );
        } else if (columnId === "docs") {
          content = <DocumentsCell record={record} documents={value} mainType={kind} recordId={recordId} slots={slots} />;
          marked = isDocsCellMarked(value, record.paymentType, documentConfigs);
        } else {
          const drawn = drawTypedCell({ cell, setting: drawing.setting, plain: drawing.plain, onUpdate });
          content = drawn.content;
          if (drawn.look) cellClass += LOOK_CLASS[drawn.look];
          marked = isEmptyFieldMarked(columnId, drawing.setting.type, value);
        }
        if (!drawing.stateless) content = <Fragment key={recordId}>{content}</Fragment>;
        // The history wrapper follows the row's record itself, like the actions and documents.
        if (CellWrapper && drawing.wrapped) {
          content = (
            <CellWrapper kind={kind} recordId={recordId} columnId={columnId}>
              {content}
            </CellWrapper>
          );
        }
        const editable = props.onEditCell && drawing.editClick;
        // No width of its own: the fixed table layout takes the widths from the header, and an
        // inline style on every cell makes each one dearer to style.
        return (
          <td
            key={columnId}
            data-column-id={columnId}
            title={marked ? "Field is empty" : undefined}
            className={marked ? `${cellClass} cell-empty` : cellClass}
            onClick={editable ? () => props.onEditCell?.(recordId, columnId) : undefined}
          >
            {content}
          </td>
        );
      })}
    </tr>
  );
}

// A row object is built afresh for every record whenever the records change; one that shows the
// same record at the same place draws the same cells, so only the record's identity counts.
function sameRow<T extends TableRecord>(a: RecordTableRowProps<T>, b: RecordTableRowProps<T>): boolean {
  for (const key of Object.keys(b) as (keyof RecordTableRowProps<T>)[]) {
    if (key === "row") {
      if (a.row !== b.row && (a.row.original !== b.row.original || a.row.index !== b.row.index || a.row.id !== b.row.id)) return false;
    } else if (a[key] !== b[key]) return false;
  }
  return Object.keys(a).length === Object.keys(b).length;
}

/**
 * A body row, drawn again only when something it shows changed: a change to one record draws
 * that record's row alone.
 */
export const RecordTableRow = memo(RecordTableRowInner, sameRow) as typeof RecordTableRowInner;
