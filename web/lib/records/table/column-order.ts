// Where the record table's columns stand: the selection (and a caller's expander) first, the
// documents and the actions menu last, the data columns between them in the user's order.

export const FIXED_FIRST = ["expand", "select"] as const;
export const FIXED_LAST = ["docs", "actions"] as const;
const FIXED = new Set<string>([...FIXED_FIRST, ...FIXED_LAST]);

/** Whether a column keeps its place whatever the user drags. */
export function isFixedColumn(id: string): boolean {
  return FIXED.has(id);
}

/**
 * The order with the fixed columns put back in their places: `expand` then `select` first,
 * `docs` then `actions` last, each only when it was there.
 */
export function normaliseColumnOrder(order: readonly string[]): string[] {
  const present = new Set(order);
  const middle = order.filter((id) => !FIXED.has(id));
  const first = FIXED_FIRST.filter((id) => present.has(id));
  const last = FIXED_LAST.filter((id) => present.has(id));
  return [...new Set([...first, ...middle, ...last])];
}

export interface OrderInputs {
  /** The page's data column ids in their default order. */
  columnIds: readonly string[];
  /** The columns the user may see; absent means all. */
  allowedColumns?: readonly string[];
  /** Whether the selection column is offered. */
  withSelection: boolean;
  /** A saved order, used when it is not empty. */
  saved?: readonly string[];
}

/** The column order the table starts with. */
export function initialColumnOrder({ columnIds, allowedColumns, withSelection, saved }: OrderInputs): string[] {
  if (saved && saved.length > 0) return normaliseColumnOrder(saved);
  const allowed = allowedColumns ? new Set([...allowedColumns, "select", "docs"]) : undefined;
  const ids = columnIds.filter((id) => !allowed || allowed.has(id));
  if (!ids.includes("docs")) ids.push("docs");
  if (withSelection) ids.unshift("select");
  ids.push("actions");
  return normaliseColumnOrder(ids);
}

/**
 * The order after the set of columns changed: ids that left are dropped, new ones appended, then
 * normalised. An order that comes out the same is returned as the same array.
 */
export function reconcileColumnOrder(order: readonly string[], present: readonly string[]): readonly string[] {
  const have = new Set(present);
  const kept = order.filter((id) => have.has(id));
  const known = new Set(kept);
  const next = normaliseColumnOrder([...kept, ...present.filter((id) => !known.has(id))]);
  return next.length === order.length && next.every((id, i) => id === order[i]) ? order : next;
}

/** The order after a header was dropped on another one's place; fixed columns never move. */
export function moveColumn(order: readonly string[], activeId: string, overId: string): string[] {
  const from = order.indexOf(activeId);
  const to = order.indexOf(overId);
  if (from === -1 || to === -1 || from === to || isFixedColumn(activeId)) return [...order];
  const next = order.slice();
  next.splice(from, 1);
  next.splice(to, 0, activeId);
  return normaliseColumnOrder(next);
}
