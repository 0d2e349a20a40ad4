import type { ReactNode } from "react";

import { formatCellNumber, readCellNumber } from "./cell-values";

// Numbers right-aligned in tabular figures; a cheque number keeps its leading zeros.
export function NumberCell({ value, columnId, format, fallback }: { value: unknown; columnId: string; format?: string; fallback: () => ReactNode }) {
  const n = readCellNumber(value);
  if (n === null) return <>{fallback()}</>;
  const text = columnId === "chequeNo" ? String(value) : formatCellNumber(n, format);
  return <span className="block w-full text-right tabular-nums">{text}</span>;
}
