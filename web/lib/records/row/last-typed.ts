// Which open row of a record the user typed each field in last. Rows of the same record can each
// hold a save (one closed while its save waits behind a write of the record, one opened after it):
// a field goes out only from the row it was typed in last, so an earlier row's save, going out
// later, never puts back what the user typed over since in another.

const last = new Map<string, object>();
const at = (record: string, field: string) => `${record}\u0000${field}`;

/** The row `row` took the user's keys in `field` of `record`. */
export function typedIn(record: string, field: string, row: object): void {
  last.set(at(record, field), row);
}

/** The row threw away what it held in these fields (Discard, Cancel): no later save sends them. */
export function thrownAway(record: string, fields: readonly string[], row: object): void {
  for (const field of fields) if (last.get(at(record, field)) === row) last.delete(at(record, field));
}

/** Of `fields`, those typed last in another row than `row`. */
export function typedElsewhere(record: string, fields: readonly string[], row: object): string[] {
  return fields.filter((field) => {
    const by = last.get(at(record, field));
    return by !== undefined && by !== row;
  });
}
