// Whether the row may close, ask or stay hinges on what no save of it has sent yet, which a save
// out or a push under the box can hide from a plain compare with the saved values.
import type { TableRecord } from "@/components/record-table";
import type { RowState } from "@/lib/records/row";
import { writeState } from "@/lib/server-api";
import { recordWriteKey } from "@/lib/writes/own-writes";

import type { RecordRowKind, RowValues } from "./types";

const json = (v: unknown) => JSON.stringify(v);

// What the row holds that no save of it sent: changed since the last save, or typed back to
// the saved values while another save is out.
export function holdsUnsent(kind: RecordRowKind, machine: RowState, values: RowValues, lastSent: string | null, record: TableRecord | undefined, changedNow: boolean): boolean {
  const { phase, resume } = machine;
  const out = ["saving", "unknown", "held"].includes(phase === "asking" ? resume : phase) && lastSent !== null && json(values) !== lastSent;
  // Typed in while a write of the record is out: it may change that box before this lands.
  const behind = machine.typed.length > 0 && record !== undefined && writeState(recordWriteKey(kind.kind, record.id)) !== "idle";
  // Typed in, and not what is stored now (a push moved it under the box): still to be sent.
  const stored = record ? kind.valuesOf(record) : null;
  const moved = stored !== null && machine.typed.some((f) => f in stored && json(values[f]) !== json(stored[f]));
  return changedNow || out || behind || moved;
}

// A save of the row is out, or waits to go.
export function saveIsPending(machine: RowState): boolean {
  const { phase, resume, waiting } = machine;
  const at = phase === "asking" ? resume : phase;
  return waiting !== null || at === "saving" || at === "held";
}
