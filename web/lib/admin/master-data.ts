// The master data page's pure parts: learned values grouped by ledger name, each panel's search
// (not capped like the picker's, so counts are true), and the texts of balances and sync status.
import type { FieldMemory, TallyLedgerEntry, TallySyncStatus } from "@/lib/server-api";

export const PANEL_ROW_LIMIT = 100;

export interface LedgerPanel {
  filter: "payment" | "receipt";
  title: string;
  word: string;
}

export const LEDGER_PANELS: readonly LedgerPanel[] = [
  { filter: "payment", title: "Bank Payments", word: "description" },
  { filter: "receipt", title: "Bank Receipts", word: "party" },
];

/** Active values with a linked ledger, grouped by that exact name, in list order. */
export function linkedValuesByLedger(memories: readonly FieldMemory[]): Map<string, FieldMemory[]> {
  const groups = new Map<string, FieldMemory[]>();
  for (const m of memories) {
    if (m.isActive === false || typeof m.linkedValue !== "string" || m.linkedValue === "") continue;
    const list = groups.get(m.linkedValue);
    if (list) list.push(m);
    else groups.set(m.linkedValue, [m]);
  }
  return groups;
}

/** Names beginning with the text first, then names containing it, ignoring case. */
export function matchLedgers<T extends Pick<TallyLedgerEntry, "name">>(ledgers: readonly T[], text: string): T[] {
  const needle = text.trim().toLowerCase();
  if (needle === "") return ledgers.slice();
  const starts: T[] = [];
  const contains: T[] = [];
  for (const l of ledgers) {
    const name = (l.name ?? "").toLowerCase();
    if (name.startsWith(needle)) starts.push(l);
    else if (name.includes(needle)) contains.push(l);
  }
  return starts.concat(contains);
}

/** The panel's count beside its title: every match, with a note when only the first rows show. */
export function panelCount(matches: number): string {
  return matches > PANEL_ROW_LIMIT ? `${matches} (showing ${PANEL_ROW_LIMIT})` : String(matches);
}

const BALANCE = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function formatBalance(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? BALANCE.format(value) : "—";
}

export function syncStatusText(status: TallySyncStatus, localTime: (iso: string) => string = (iso) => new Date(iso).toLocaleString()): string {
  const count = `${status.ledgerCount ?? 0} ledgers synced`;
  return status.finishedAt ? `${count} · last sync ${localTime(status.finishedAt)}` : `${count} · never synced`;
}

/** The list with one record put in place of the one with its id. */
export function replaceMemory(list: readonly FieldMemory[], updated: FieldMemory): FieldMemory[] {
  return list.map((m) => (String(m.id) === String(updated.id) ? updated : m));
}
