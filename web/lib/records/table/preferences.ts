// Table preferences as they come back from the server, read field by field: a part of the wrong
// shape, or an entry for a column the table does not have, is left out and the rest is kept.
import type { ColumnType, ColumnTypeConfig, ColumnTypeSetting } from "@/lib/records/search";

import type { ColumnSizing } from "./column-sizing";

export interface SortingEntry {
  id: string;
  desc: boolean;
}

/** What a table starts from; each part is used when present and not empty. */
export interface TablePreferencesInput {
  sorting?: SortingEntry[];
  columnOrder?: string[];
  columnSizing?: ColumnSizing;
  columnTypes?: ColumnTypeConfig;
}

const TYPES = new Set<string>(["text", "number", "date", "select", "checkbox", "docs"]);

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function readOrder(value: unknown, known: (id: string) => boolean): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const ids = [...new Set(value.filter((id): id is string => typeof id === "string" && known(id)))];
  return ids.length > 0 ? ids : undefined;
}

function readSizing(value: unknown, known: (id: string) => boolean): ColumnSizing | undefined {
  if (!isObject(value)) return undefined;
  const out: ColumnSizing = {};
  for (const [id, width] of Object.entries(value)) {
    if (known(id) && typeof width === "number" && Number.isFinite(width) && width > 0) out[id] = width;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function readTypeSetting(value: unknown): ColumnType | ColumnTypeSetting | undefined {
  if (typeof value === "string") return TYPES.has(value) ? (value as ColumnType) : undefined;
  if (!isObject(value) || typeof value.type !== "string" || !TYPES.has(value.type)) return undefined;
  const setting: ColumnTypeSetting = { type: value.type as ColumnType };
  if (typeof value.format === "string") setting.format = value.format;
  return setting;
}

function readTypes(value: unknown, known: (id: string) => boolean): ColumnTypeConfig | undefined {
  if (!isObject(value)) return undefined;
  const out: ColumnTypeConfig = {};
  for (const [id, entry] of Object.entries(value)) {
    const setting = known(id) ? readTypeSetting(entry) : undefined;
    if (setting !== undefined) out[id] = setting;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

/**
 * The stored preferences ({settings: {columnOrder, columnSizing}, columnTypes}) as a table's
 * starting state, keeping only well-formed parts for the given column ids.
 */
export function readTablePreferences(stored: unknown, columnIds: readonly string[]): TablePreferencesInput {
  if (!isObject(stored)) return {};
  const ids = new Set([...columnIds, "select", "docs", "actions", "expand"]);
  const known = (id: string) => ids.has(id);
  const settings = isObject(stored.settings) ? stored.settings : {};
  const out: TablePreferencesInput = {};
  const order = readOrder(settings.columnOrder, known);
  if (order) out.columnOrder = order;
  const sizing = readSizing(settings.columnSizing, known);
  if (sizing) out.columnSizing = sizing;
  const types = readTypes(stored.columnTypes, known);
  if (types) out.columnTypes = types;
  return out;
}
