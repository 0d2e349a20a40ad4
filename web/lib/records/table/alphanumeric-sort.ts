import type { Row, RowData, SortingFn } from "@tanstack/react-table";

import { memoByText } from "@/lib/text-memo";

// TanStack's "alphanumeric" order, each value split into its runs of digits and of other text
// once rather than at every comparison: a list of ten thousand records is sorted again after every
// change of one record, some ten thousand comparisons times the depth of the sort.
type Part = string | number;

const DIGITS = /([0-9]+)/;
const partsOf = memoByText((text: string): Part[] =>
  text
    .split(DIGITS)
    .filter(Boolean)
    .map((p) => (p.charCodeAt(0) >= 48 && p.charCodeAt(0) <= 57 ? parseInt(p, 10) : p)),
);

// As TanStack reads a value for this order: numbers as text, anything else but text as empty.
function textOf(value: unknown): string {
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  return typeof value === "string" ? value : "";
}

// Part by part: texts by their characters, numbers by value, a text before a number; a shorter
// list of parts first when one is the start of the other.
export function compareAlphanumericParts(a: readonly Part[], b: readonly Part[]): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = a[i];
    const y = b[i];
    const xText = typeof x === "string";
    if (xText !== (typeof y === "string")) return xText ? -1 : 1;
    if (x > y) return 1;
    if (y > x) return -1;
  }
  return a.length - b.length;
}

/** A value's parts as the alphanumeric order compares them, case left out. */
export const alphanumericKey = (value: unknown): readonly Part[] => partsOf(textOf(value).toLowerCase());

export const alphanumericSort: SortingFn<RowData> = <T extends RowData>(a: Row<T>, b: Row<T>, columnId: string) =>
  compareAlphanumericParts(alphanumericKey(a.getValue(columnId)), alphanumericKey(b.getValue(columnId)));
