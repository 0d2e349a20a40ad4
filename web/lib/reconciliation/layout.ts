// The table's columns as the preferences name them, and the stored layout read against them.
import type { ColumnSizing } from "@/lib/records/table";

export const RECO_TABLE_ID = "bank-reconciliation";

export const DEFAULT_WIDTHS = {
  date: 105,
  valueDate: 105,
  txnType: 70,
  description: 320,
  chequeNo: 90,
  debit: 120,
  credit: 120,
  balance: 130,
  recoDate: 105,
  matchedType: 80,
  status: 100,
} as const;

export type RecoColumnId = keyof typeof DEFAULT_WIDTHS;
export const COLUMN_IDS = Object.keys(DEFAULT_WIDTHS) as RecoColumnId[];

export interface RecoLayout {
  columnOrder: string[];
  columnSizing: ColumnSizing;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const known = new Set<string>(COLUMN_IDS);

/**
 * The stored order reduced to known ids with the missing ones appended (used only when one known
 * id was there), and the stored widths that are numbers, over the defaults.
 */
export function readRecoLayout(stored: unknown): RecoLayout {
  const settings = isObject(stored) && isObject(stored.settings) ? stored.settings : {};
  const order = Array.isArray(settings.columnOrder)
    ? [...new Set(settings.columnOrder.filter((id): id is string => typeof id === "string" && known.has(id)))]
    : [];
  const columnOrder = order.length > 0 ? [...order, ...COLUMN_IDS.filter((id) => !order.includes(id))] : [...COLUMN_IDS];
  const columnSizing: ColumnSizing = { ...DEFAULT_WIDTHS };
  if (isObject(settings.columnSizing)) {
    for (const [id, w] of Object.entries(settings.columnSizing)) if (known.has(id) && typeof w === "number" && Number.isFinite(w)) columnSizing[id] = w;
  }
  return { columnOrder, columnSizing };
}
