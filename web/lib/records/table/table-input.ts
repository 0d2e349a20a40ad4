// A table is mounted for a known kind, and a table id must name that kind's table: an unknown
// one is refused rather than read as payments.
import { isRecordKind, tableIdOf } from "@/lib/records/kinds";

/** Why a table cannot be shown with these inputs, or null when it can. */
export function tableInputError(entityType: unknown, tableId: unknown): string | null {
  if (!isRecordKind(entityType)) return `Unknown record kind: ${String(entityType)}`;
  if (tableId !== undefined && tableId !== tableIdOf(entityType)) return `Unknown table id for ${entityType}: ${String(tableId)}`;
  return null;
}
