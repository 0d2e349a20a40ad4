"use client";

import { PAYMENT_TYPES } from "@/lib/records/kinds";

import type { TableRecord } from "../types";
import { CELL_TRIGGER_CLASS } from "./closed-select-trigger";
import { LazySelect } from "./lazy-select";

export const STATUS_OPTIONS = ["PENDING", "COMPLETED", "CANCELLED"] as const;

function optionsOf(columnId: string): readonly string[] | undefined {
  if (columnId === "paymentType") return PAYMENT_TYPES;
  if (columnId === "status") return STATUS_OPTIONS;
  return undefined;
}

/** Whether the column's values change in place (given a saver); else they show as badges. */
export const isSelectEditable = (columnId: string) => optionsOf(columnId) !== undefined;

/**
 * A select value that does not change in place: the kit's secondary badge as one class
 * (globals.css), as a page of rows draws two in every row and the kit's list of utilities costs
 * more to style than the rest of the cell.
 */
export function selectBadge(value: unknown) {
  const text = value === null || value === undefined ? "" : String(value);
  return (
    <span data-slot="badge" className="row-badge">
      {text.toUpperCase()}
    </span>
  );
}

type Saver = (id: string, changes: Record<string, unknown>) => Promise<unknown>;

// Payment type and status change in place when the page saves cell changes; other select
// columns, and those without a saver, show a badge. The shown value is always the record's.
export function SelectCell<T extends TableRecord>({
  record,
  columnId,
  value,
  onUpdate,
}: {
  record: T;
  columnId: string;
  value: unknown;
  onUpdate?: Saver;
}) {
  const options = optionsOf(columnId);
  if (!options || !onUpdate) return selectBadge(value);
  const text = value === null || value === undefined ? "" : String(value);
  return <EditableSelect id={String(record.id)} columnId={columnId} text={text} options={options} onUpdate={onUpdate} />;
}

function EditableSelect({ id, columnId, text, options, onUpdate }: { id: string; columnId: string; text: string; options: readonly string[]; onUpdate: Saver }) {
  return (
    <LazySelect
      value={text}
      options={options}
      label={columnId}
      triggerClassName={CELL_TRIGGER_CLASS}
      onValueChange={(next) => void onUpdate(id, { [columnId]: next }).catch(() => {})}
    />
  );
}
