// A row gone from the page while its save is out still answers for that save: the record's pushes
// must reach its state, and another user's change the save may replace is told with no row to show it.
import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { typedElsewhere, type RowEffect, type RowEvent } from "@/lib/records/row";
import { otherWindowValue, ownStoredValue } from "@/lib/writes/own-writes";

import { recordLabel } from "./create-texts";
import { tellChangedWhileOut } from "./row-notes";
import type { RecordRowKind, RowValues } from "./types";
import { labelOf } from "./use-stored-refresh";

const json = (v: unknown) => JSON.stringify(v);

export interface GoneRow {
  kind: RecordRowKind;
  record: { current: TableRecord | undefined };
  values: { readonly current: RowValues };
  lastSent: { readonly current: string | null };
  token: object;
  recordKey: (r: TableRecord) => string;
  base: () => RowValues;
  columns: () => InlineRowProps<TableRecord>["columns"];
  step: (event: RowEvent, carryOut: boolean) => RowEffect[];
}

// A change of the record pushed after the row left the page: the row's state hears which of its
// fields moved from the row's base, and which of them this page stored: the row's last save (its
// answer and echo come before the save's end moves the base), another row of the record the
// user typed them in since, or a write of the page's that got no answer in time.
export function pushedWhileGone(row: GoneRow, opened: TableRecord, data: Record<string, unknown>) {
  const { kind } = row;
  const fresh = { ...(row.record.current ?? opened), ...data, id: opened.id } as TableRecord;
  row.record.current = fresh;
  const stored = kind.valuesOf(fresh);
  const base = row.base();
  const sent = row.lastSent.current === null ? {} : (JSON.parse(row.lastSent.current) as RowValues);
  const moved = Object.keys(stored).filter((f) => json(stored[f]) !== json(base[f]));
  const elsewhere = typedElsewhere(row.recordKey(opened), moved, row.token);
  const mine = moved.filter((f) => (f in sent && json(stored[f]) === json(sent[f])) || elsewhere.includes(f) || ownStoredValue(kind.kind, fresh, f));
  const effects = row.step({ type: "push", moved, mine }, false);
  // No row shows it: a field the save out sent that another user changed meanwhile is told here,
  // the record named, as the save may reach the server after their change and replace it.
  const told = effects.flatMap((e) => (e.type === "tell" ? e.fields : []));
  const theirs = told.filter((f) => f in sent && !mine.includes(f) && !otherWindowValue(kind.kind, fresh, f));
  if (theirs.length > 0) tellChangedWhileOut(recordLabel(row.values.current) || `A ${kind.noun}`, theirs.map((f) => labelOf(row.columns(), f)));
}
