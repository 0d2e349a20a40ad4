import { columnSetting, type ColumnTypeConfig } from "./column-types";
import { searchText, type SearchTextOptions } from "./search-text";

/** What the grid's global filter reads of a row (a TanStack row has it). */
export interface SearchableRow {
  getValue(columnId: string): unknown;
}

/**
 * The grid's global filter: a row passes when the column's searchable text contains the trimmed
 * term, ignoring case. A blank term lets every row pass.
 */
export function buildGlobalFilter(config: ColumnTypeConfig | undefined, options: SearchTextOptions = {}) {
  // A grid keeps its row objects while its data is unchanged, so each cell's lowered searchable
  // text is built once per filter and reused by every later keystroke.
  const cache = new WeakMap<SearchableRow, Map<string, string>>();
  return (row: SearchableRow, columnId: string, term: unknown): boolean => {
    const needle = String(term ?? "").trim().toLowerCase();
    if (needle === "") return true;
    let texts = cache.get(row);
    if (!texts) cache.set(row, (texts = new Map()));
    let text = texts.get(columnId);
    if (text === undefined) {
      text = searchText(row.getValue(columnId), columnSetting(config, columnId), options).toLowerCase();
      texts.set(columnId, text);
    }
    return text !== "" && text.includes(needle);
  };
}

/** What decides whether a column takes part in the search. */
export interface SearchColumnFacts {
  /** The column reads a field of the row; render-only columns (documents, selection, actions) do not. */
  hasAccessor: boolean;
  /** The column's own word on the search, when it gives one. */
  enableGlobalFilter?: boolean;
}

/**
 * Whether the table search looks in a column: a column that reads a field, enabled explicitly or
 * whose first non-null value is a text or a number. A column whose first value is a list (the
 * documents) stays out even when later rows hold texts.
 */
export function isColumnSearchable(column: SearchColumnFacts, values: Iterable<unknown>): boolean {
  if (!column.hasAccessor || column.enableGlobalFilter === false) return false;
  if (column.enableGlobalFilter === true) return true;
  for (const value of values) {
    if (value === null || value === undefined) continue;
    return typeof value === "string" || typeof value === "number";
  }
  return false;
}
