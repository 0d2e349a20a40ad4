// Row states and the lookup of a line's standing in the server's preview.
import type { ReconciliationPreview, ReconciliationRow, RowStatus } from "./types";

export const ROW_STATUSES: readonly RowStatus[] = ["done", "pending", "conflict", "charge", "cash"];

export const statusStyles: Record<RowStatus, { label: string; className: string }> = {
  done: { label: "Done", className: "bg-emerald-100 text-emerald-800 border-emerald-300 dark:bg-emerald-950 dark:text-emerald-300" },
  pending: { label: "Pending", className: "bg-amber-100 text-amber-800 border-amber-300 dark:bg-amber-950 dark:text-amber-300" },
  conflict: { label: "Conflict", className: "bg-red-100 text-red-800 border-red-300 dark:bg-red-950 dark:text-red-300" },
  charge: { label: "Charge", className: "bg-muted text-muted-foreground border-border" },
  cash: { label: "Cash deposit", className: "bg-sky-100 text-sky-800 border-sky-300 dark:bg-sky-950 dark:text-sky-300" },
};

const KIND_CODES: Record<string, string> = { BANK_PAYMENT: "BP", BANK_RECEIPT: "BR", BANK_DEPOSIT: "BD" };
const KIND_LABELS: Record<string, string> = { BANK_PAYMENT: "Payment", BANK_RECEIPT: "Receipt", BANK_DEPOSIT: "Deposit" };
export const kindCode = (kind: string) => KIND_CODES[kind] ?? kind;
export const kindLabel = (kind: string) => KIND_LABELS[kind] ?? kind;

/** The preview as sets by line id, built once per preview so a row's state is one lookup. */
export interface PreviewIndex {
  conflicts: Set<string>;
  ignorable: Map<string, string>;
}

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const idOf = (e: unknown) => (e && typeof e === "object" && "statementId" in e ? String((e as { statementId: unknown }).statementId) : null);

export function indexPreview(preview: Partial<ReconciliationPreview> | null | undefined): PreviewIndex | null {
  if (!preview || typeof preview !== "object") return null;
  const conflicts = new Set<string>();
  for (const c of list(preview.conflicts)) {
    const id = idOf(c);
    if (id !== null) conflicts.add(id);
  }
  const ignorable = new Map<string, string>();
  for (const e of list(preview.ignorable)) {
    const id = idOf(e);
    if (id !== null) ignorable.set(id, String((e as { ignoreCategory?: unknown }).ignoreCategory ?? ""));
  }
  return { conflicts, ignorable };
}

export function statusOf(row: ReconciliationRow, preview: PreviewIndex | null): RowStatus {
  if (row.link) return "done";
  if (!preview) return "pending";
  const id = String(row.statement.id);
  if (preview.conflicts.has(id)) return "conflict";
  const category = preview.ignorable.get(id);
  if (category !== undefined) return category === "CASH_DEPOSIT" ? "cash" : "charge";
  return "pending";
}

export function statusCounts(rows: readonly ReconciliationRow[], preview: PreviewIndex | null): Record<RowStatus, number> {
  const counts: Record<RowStatus, number> = { done: 0, pending: 0, conflict: 0, charge: 0, cash: 0 };
  for (const r of rows) counts[statusOf(r, preview)]++;
  return counts;
}

/** Rows by line id, so a proposal finds its line in one lookup instead of a scan. */
export function indexRows(rows: readonly ReconciliationRow[]): Map<string, ReconciliationRow> {
  const byId = new Map<string, ReconciliationRow>();
  for (const r of rows) byId.set(String(r.statement.id), r);
  return byId;
}
