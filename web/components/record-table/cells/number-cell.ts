import { formatCellNumber, readCellNumber } from "./cell-values";

// Numbers are right-aligned in tabular figures by their cell; a cheque number keeps its leading
// zeros. Null when the value is no number.
export function numberCellText(value: unknown, columnId: string, format?: string): string | null {
  const n = readCellNumber(value);
  if (n === null) return null;
  return columnId === "chequeNo" ? String(value) : formatCellNumber(n, format);
}
