// renderTypedCell: one value drawn by the column's effective type; each kind in its own file.
import type { CellContext } from "@tanstack/react-table";
import { flexRender } from "@tanstack/react-table";
import type { ReactNode } from "react";

import { TallyFlagCell } from "@/components/tally/tally-flag-cell";
import type { ColumnTypeSetting } from "@/lib/records/search";

import type { TableRecord } from "../types";
import { CheckboxCell } from "./checkbox-cell";
import { DateCell } from "./date-cell";
import { NumberCell } from "./number-cell";
import { SelectCell } from "./select-cell";
import { TextCell } from "./text-cell";

export interface TypedCellInput<T extends TableRecord> {
  context: CellContext<T, unknown>;
  setting: ColumnTypeSetting;
  onUpdate?: (id: string, changes: Record<string, unknown>) => Promise<unknown>;
}

const isEmpty = (v: unknown) => v === null || v === undefined || v === "";

/** The column's own drawing, or the value as text when it has none. */
export function ownCell<T extends TableRecord>(context: CellContext<T, unknown>): ReactNode {
  const def = context.column.columnDef.cell;
  if (def) return flexRender(def, context);
  return <TextCell value={context.getValue()} />;
}

export function renderTypedCell<T extends TableRecord>({ context, setting, onUpdate }: TypedCellInput<T>): ReactNode {
  const value = context.getValue();
  const columnId = context.column.id;
  const record = context.row.original;
  if (setting.type === "checkbox") {
    const meta = context.column.columnDef.meta;
    const box = <CheckboxCell record={record} columnId={columnId} value={value} onUpdate={onUpdate} meta={meta} />;
    if (!meta?.tallyFlag) return box;
    return (
      <TallyFlagCell entityType={meta.tallyEntity ?? "BANK_PAYMENT"} entityId={record.id} flagKind={meta.tallyFlag} value={value} row={record} fallback={box} />
    );
  }
  if (isEmpty(value)) return ownCell(context);
  switch (setting.type) {
    case "number":
      return <NumberCell value={value} columnId={columnId} format={setting.format} fallback={() => ownCell(context)} />;
    case "date":
      return <DateCell value={value} format={setting.format} fallback={() => ownCell(context)} />;
    case "select":
      return <SelectCell record={record} columnId={columnId} value={value} onUpdate={onUpdate} />;
    default:
      return ownCell(context);
  }
}
