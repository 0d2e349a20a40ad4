import type { SearchableRow } from "./global-filter";

/** A column's filter: the values ticked in its popover and the text typed in its search. */
export interface ColumnFilterValue {
  values: string[];
  search: string;
}

/** How an empty or missing value is listed, and ticked, in a column's filter. */
export const BLANK_VALUE = "(Blank)";

function cellText(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

/**
 * The filter function of every filterable column. Ticked values decide alone (matched without
 * regard to case, "(Blank)" standing for the empty cell); without them the search text keeps the
 * rows whose cell contains it.
 */
export function columnValueFilter(row: SearchableRow, columnId: string, filter: ColumnFilterValue | undefined | null): boolean {
  if (!filter) return true;
  const values = filter.values ?? [];
  const search = (filter.search ?? "").toLowerCase();
  const text = cellText(row.getValue(columnId)).toLowerCase();
  if (values.length > 0) {
    // The popover lists an empty cell as "(Blank)", so ticking it must keep the empty cells.
    return values.some((v) => {
      const wanted = v.toLowerCase();
      return wanted === text || (text === "" && wanted === BLANK_VALUE.toLowerCase());
    });
  }
  if (search === "") return true;
  return text.includes(search);
}

/** The grid drops a column's filter when its value would filter nothing. */
columnValueFilter.autoRemove = (filter: ColumnFilterValue | undefined | null): boolean =>
  storedFilterValue(filter?.values ?? [], filter?.search ?? "") === undefined;

/** The filter to store for a popover's ticked values and search text; undefined is no filter. */
export function storedFilterValue(values: readonly string[], search: string): ColumnFilterValue | undefined {
  if (values.length > 0) return { values: [...values], search };
  if (search !== "") return { values: [], search };
  return undefined;
}

export interface FilterOption {
  value: string;
  count: number;
}

/**
 * The values a column's popover lists: each distinct value (as text, an empty one as "(Blank)")
 * of the rows that pass the other filters, with its row count, most frequent first; equal counts
 * keep the order of first appearance.
 */
export function filterOptions(values: Iterable<unknown>): FilterOption[] {
  const counts = new Map<string, number>();
  for (const value of values) {
    const text = cellText(value);
    const key = text === "" ? BLANK_VALUE : text;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  // Array.prototype.sort is stable, so equal counts stay in the order of first appearance.
  return [...counts].map(([value, count]) => ({ value, count })).sort((a, b) => b.count - a.count);
}

/** The popover's list narrowed to the values containing its search text, ignoring case. */
export function narrowFilterOptions(options: readonly FilterOption[], search: string): FilterOption[] {
  const needle = search.toLowerCase();
  return needle === "" ? [...options] : options.filter((o) => o.value.toLowerCase().includes(needle));
}

/** Ticks a value that is not ticked, unticks one that is. */
export function toggleFilterValue(values: readonly string[], value: string): string[] {
  return values.includes(value) ? values.filter((v) => v !== value) : [...values, value];
}

/** "Select all": every value the popover lists at the moment. */
export function selectAllFilterValues(listed: readonly FilterOption[]): string[] {
  return listed.map((o) => o.value);
}
