// drawTypedCell: one value drawn by the column's effective type; each kind in its own file.
import type { Cell } from "@tanstack/react-table";
import { flexRender } from "@tanstack/react-table";
import type { ReactNode } from "react";

import { TallyFlagCell } from "@/components/tally/tally-flag-cell";
import type { ColumnTypeSetting } from "@/lib/records/search";

import type { TableRecord } from "../types";
import { formatCellDate } from "./cell-values";
import { CheckboxCell } from "./checkbox-cell";
import { numberCellText } from "./number-cell";
import { isSelectEditable, selectBadge, SelectCell } from "./select-cell";
import { TextCell } from "./text-cell";

export interface TypedCellInput<T extends TableRecord> {
  cell: Cell<T, unknown>;
  setting: ColumnTypeSetting;
  /** The column has no drawing of its own, only the grid's default one: the value as text. */
  plain?: boolean;
  onUpdate?: (id: string, changes: Record<string, unknown>) => Promise<unknown>;
}

/**
 * What a cell shows, and the look its table cell takes for it: numbers and dates are bare text
 * in the cell, aligned by the cell itself, as one element fewer in every cell of a page.
 */
export interface CellDrawing {
  content: ReactNode;
  look?: "number" | "date";
}

const isEmpty = (v: unknown) => v === null || v === undefined || v === "";

/**
 * The column's own drawing, or the value as text when it has none. The grid's default drawing is
 * that text too, written here rather than drawn as a component in every cell of the page.
 */
export function ownCell<T extends TableRecord>(cell: Cell<T, unknown>, plain = false): ReactNode {
  if (plain) {
    const value = cell.renderValue() as { toString?: () => string } | null | undefined;
    return value?.toString?.() ?? null;
  }
  const def = cell.column.columnDef.cell;
  if (def) return flexRender(def, cell.getContext());
  return <TextCell value={cell.getValue()} />;
}

export function drawTypedCell<T extends TableRecord>({ cell, setting, plain, onUpdate }: TypedCellInput<T>): CellDrawing {
  const value = cell.getValue();
  const columnId = cell.column.id;
  const record = cell.row.original;
  if (setting.type === "checkbox") {
    const meta = cell.column.columnDef.meta;
    const box = <CheckboxCell record={record} columnId={columnId} value={value} onUpdate={onUpdate} meta={meta} />;
    if (!meta?.tallyFlag) return { content: box };
    return {
      content: (
        <TallyFlagCell entityType={meta.tallyEntity ?? "BANK_PAYMENT"} entityId={record.id} flagKind={meta.tallyFlag} value={value} row={record} fallback={box} />
      ),
    };
  }
  if (isEmpty(value)) return { content: ownCell(cell, plain) };
  switch (setting.type) {
    case "number": {
      const text = numberCellText(value, columnId, setting.format);
      return text === null ? { content: ownCell(cell, plain) } : { content: text, look: "number" };
    }
    case "date": {
      const text = formatCellDate(value, setting.format);
      return text === null ? { content: ownCell(cell, plain) } : { content: text, look: "date" };
    }
    case "select":
      // A badge is drawn in place, without a component of its own per cell.
      if (!onUpdate || !isSelectEditable(columnId)) return { content: selectBadge(value) };
      return { content: <SelectCell record={record} columnId={columnId} value={value} onUpdate={onUpdate} /> };
    default:
      return { content: ownCell(cell, plain) };
  }
}
