import { columnSetting, type ColumnTypeConfig, type ColumnTypeSetting } from "./column-types";
import { recordSearch, type RecordSearch, type SearchColumn } from "./record-search";
import { numberShown, readNumber, searchText, VARIANT_SEPARATOR, type SearchTextOptions } from "./search-text";

/** What the grid's global filter reads of a row (a TanStack row has it, and its record). */
export interface SearchableRow {
  getValue(columnId: string): unknown;
  /** The record the row shows; texts are kept per record when there is one. */
  original?: unknown;
}

/** The grid's global filter, with what a whole-table search reads from it. */
export interface GlobalFilter {
  (row: SearchableRow, columnId: string, term: unknown): boolean;
  /** The term as it is looked for: trimmed and lowered, once per search rather than per cell. */
  resolveFilterValue(term: unknown): string;
  /** A cell's lowered searchable text, built once and kept with its record. */
  cellText(row: SearchableRow, columnId: string): string;
  /** The search over the given columns (in any order) that a whole-table search uses. */
  recordSearch(columnIds: readonly string[]): RecordSearch;
}

// Past this many distinct values per column the value memo starts over, so a column of unique
// values cannot hold memory without bound.
const VALUE_MEMO_LIMIT = 20000;

/** A column's cell texts for the search, under the column's setting. */
function searchColumn(setting: ColumnTypeSetting | undefined, options: SearchTextOptions): SearchColumn {
  const plain = setting === undefined || setting.type === "text" || setting.type === "select";
  // A date's texts are dear to build and repeat a lot down a column, so they are kept per value.
  // Numbers are mostly unique down a column (amounts, serial numbers): looking one up costs as
  // much as formatting it.
  const memo = setting?.type === "date" ? new Map<unknown, string>() : null;
  const figures = setting?.type === "number";
  const shown = figures ? numberShown(setting, options) : null;
  return {
    text(value) {
      if (value === null || value === undefined || value === "") return "";
      if (plain && typeof value === "string") return value;
      // A number's two texts, as searchText joins them, with the column's format chosen once.
      if (shown !== null && typeof value === "number" && Number.isFinite(value)) {
        const text = String(value);
        const other = shown(value);
        return other === text ? text : text + VARIANT_SEPARATOR + other;
      }
      if (memo === null || (typeof value !== "string" && typeof value !== "number")) return searchText(value, setting, options);
      let text = memo.get(value);
      if (text === undefined) {
        text = searchText(value, setting, options);
        if (memo.size >= VALUE_MEMO_LIMIT) memo.clear();
        memo.set(value, text);
      }
      return text;
    },
    isFigure: (value) => figures && readNumber(value) !== null,
    plain,
    holdsFigures: figures,
  };
}

/** The lowered form of a search term; the blank term is "". */
export function searchNeedle(term: unknown): string {
  return String(term ?? "").trim().toLowerCase();
}

/**
 * The grid's global filter: a row passes when the column's searchable text contains the trimmed
 * term, ignoring case. A blank term lets every row pass.
 */
export function buildGlobalFilter(config: ColumnTypeConfig | undefined, options: SearchTextOptions = {}): GlobalFilter {
  // Each cell's lowered searchable text is built once per filter and kept with its record, so
  // later keystrokes, and rows rebuilt around unchanged records, reuse it.
  const slots = new Map<string, number>();
  const byRecord = new WeakMap<object, (string | undefined)[]>();
  // Each column's reading of its cells, with its setting looked up once rather than per cell.
  const columns = new Map<string, SearchColumn>();
  const columnOf = (columnId: string): SearchColumn => {
    let column = columns.get(columnId);
    if (!column) columns.set(columnId, (column = searchColumn(columnSetting(config, columnId), options)));
    return column;
  };
  // A cell's searchable text as it is shown, not yet lowered.
  const textOf = (value: unknown, columnId: string): string => columnOf(columnId).text(value);
  const cellText = (row: SearchableRow, columnId: string): string => {
    const key = typeof row.original === "object" && row.original !== null ? row.original : row;
    let slot = slots.get(columnId);
    if (slot === undefined) slots.set(columnId, (slot = slots.size));
    let texts = byRecord.get(key);
    if (!texts) byRecord.set(key, (texts = []));
    let text = texts[slot];
    if (text === undefined) texts[slot] = text = textOf(row.getValue(columnId), columnId).toLowerCase();
    return text;
  };
  // The last set of columns searched keeps its texts; another set starts them over.
  let last: { key: string; search: RecordSearch } | null = null;
  const recordSearchOf = (columnIds: readonly string[]): RecordSearch => {
    const ids = [...columnIds].sort();
    const key = ids.join(VARIANT_SEPARATOR);
    if (last?.key !== key) last = { key, search: recordSearch(ids, columnOf) };
    return last.search;
  };
  const filter = (row: SearchableRow, columnId: string, term: unknown): boolean => {
    const needle = searchNeedle(term);
    if (needle === "") return true;
    const text = cellText(row, columnId);
    return text !== "" && text.includes(needle);
  };
  return Object.assign(filter, { resolveFilterValue: searchNeedle, cellText, recordSearch: recordSearchOf });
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
