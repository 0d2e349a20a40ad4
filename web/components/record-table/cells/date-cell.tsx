import type { ReactNode } from "react";

import { formatCellDate } from "./cell-values";

// A calendar date in the column's format (the default one when it has none).
export function DateCell({ value, format, fallback }: { value: unknown; format?: string; fallback: () => ReactNode }) {
  const text = formatCellDate(value, format);
  return text === null ? <>{fallback()}</> : <span className="tabular-nums">{text}</span>;
}
