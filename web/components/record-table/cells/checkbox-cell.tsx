"use client";

import type { ColumnMeta } from "@tanstack/react-table";
import { useMemo, useRef } from "react";
import { toast } from "sonner";

import type { TableRecord } from "../types";

export const RECONCILE_REFUSED = "Cannot check Bank Reconciled if Realized Date is empty";

// No conflicting utilities: joined as text, not merged per cell.
const BOX_CLASS = "accent-primary mx-auto block size-4 cursor-pointer disabled:cursor-default";

const isTicked = (v: unknown) => v === "Yes" || v === true;

/** What a tick or an untick sends for this column. */
export function checkboxChanges(columnId: string, ticked: boolean): Record<string, unknown> {
  const changes: Record<string, unknown> = { [columnId]: ticked ? "Yes" : "" };
  if (columnId === "bankReconciled" && ticked) changes.status = "COMPLETED";
  return changes;
}

// Shows the record's own value: a refused change never leaves a tick that was not saved.
export function CheckboxCell<T extends TableRecord>({
  record,
  columnId,
  value,
  onUpdate,
  meta,
}: {
  record: T;
  columnId: string;
  value: unknown;
  onUpdate?: (id: string, changes: Record<string, unknown>) => Promise<unknown>;
  meta?: ColumnMeta<T, unknown>;
}) {
  const realized = record.realizedDate ?? record.realizationDate;
  const blocked = columnId === "bankReconciled" && (realized === null || realized === undefined || realized === "");
  // The change reads the record and saver of the latest drawing, so the box is drawn again only
  // when what it shows changes: React sets an input's name and type again on every update, and a
  // page turn would otherwise do so in every row.
  const latest = useRef({ record, onUpdate });
  latest.current = { record, onUpdate };
  const ticked = isTicked(value);
  const disabled = !onUpdate;
  const tallyFlag = meta?.tallyFlag;
  // A native box as the cell's one element, centred as a block: a row of kit checkboxes measures
  // styles once per cell as it mounts.
  return useMemo(
    () => (
      <input
        type="checkbox"
        aria-label={columnId}
        data-tally-flag={tallyFlag}
        checked={ticked}
        disabled={disabled}
        className={blocked ? `${BOX_CLASS} opacity-40` : BOX_CLASS}
        onClick={(e) => e.stopPropagation()}
        onChange={(e) => {
          if (blocked) {
            toast.error(RECONCILE_REFUSED);
            return;
          }
          const { record, onUpdate } = latest.current;
          void onUpdate?.(String(record.id), checkboxChanges(columnId, e.target.checked)).catch(() => {});
        }}
      />
    ),
    [columnId, tallyFlag, ticked, disabled, blocked],
  );
}
