// What an inline row sends: calendar days as the ISO date-time of their midnight (UTC), and for an
// opened record only the fields whose value differs from the record it holds.
import { diffChangedFields } from "@/lib/format";

const isBlank = (v: unknown) => v === null || v === undefined || v === "";

export interface ChangeOptions {
  /** Date fields: left out of the request when empty, so an emptied one is sent as null. */
  dateFields: readonly string[];
  /** Keys never compared (the record's id, year, documents). */
  ignored?: readonly string[];
}

const IGNORED = ["id", "year", "documents"];

// The fields of `request` that change `record`. A record's null counts as absent: the empty text,
// an unset flag or an amount of 0 over a null stored value is no change.
export function rowChanges(
  request: Readonly<Record<string, unknown>>,
  record: Readonly<Record<string, unknown>>,
  options: ChangeOptions,
): Record<string, unknown> {
  const ignored = options.ignored ?? IGNORED;
  const changed: Record<string, unknown> = diffChangedFields({ ...request }, { ...record }, ignored);
  for (const key of Object.keys(changed)) {
    const next = changed[key];
    if (isBlank(record[key]) && (isBlank(next) || next === 0)) delete changed[key];
  }
  for (const field of options.dateFields) {
    if (ignored.includes(field)) continue;
    if (isBlank(request[field]) && !isBlank(record[field])) changed[field] = null;
  }
  return changed;
}
