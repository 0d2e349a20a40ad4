// Ranking ledger names for a typed text: names that start with it, then names that contain it,
// each in list order, never more than the picker can usefully show.
import type { TallyLedgerEntry } from "@/lib/server-api";

export const MAX_LEDGER_RESULTS = 50;

// A name typed whole, ignoring case, is the one meant: it comes before the longer names that
// start with it, so Enter chooses it and no cut of the list leaves it out.
export function searchLedgers<T extends Pick<TallyLedgerEntry, "name">>(ledgers: readonly T[], text: string): T[] {
  const needle = text.trim().toLowerCase();
  if (needle === "") return ledgers.slice(0, MAX_LEDGER_RESULTS);
  const exact: T[] = [];
  const starts: T[] = [];
  const contains: T[] = [];
  for (const ledger of ledgers) {
    const name = (ledger.name ?? "").toLowerCase();
    if (name.trim() === needle) exact.push(ledger);
    else if (name.startsWith(needle)) {
      if (starts.length < MAX_LEDGER_RESULTS) starts.push(ledger);
    } else if (contains.length < MAX_LEDGER_RESULTS && name.includes(needle)) contains.push(ledger);
  }
  return exact.concat(starts, contains).slice(0, MAX_LEDGER_RESULTS);
}

// A value that names no ledger of the list, ignoring case, gets the picker's warning look.
export function isUnknownLedger(value: string | null | undefined, ledgers: readonly Pick<TallyLedgerEntry, "name">[]): boolean {
  const name = (value ?? "").trim().toLowerCase();
  if (name === "") return false;
  return !ledgers.some((l) => (l.name ?? "").trim().toLowerCase() === name);
}

/**
 * What Enter chooses in an open list: the highlighted entry, else the first one when something
 * has been typed since the list opened. Null keeps the value: a picker that was only focused
 * never puts a ledger over what is stored.
 */
export function ledgerOnEnter<T>(entries: readonly T[], highlight: number, typed: string): T | null {
  if (highlight >= 0 && highlight < entries.length) return entries[highlight];
  return typed.trim() !== "" && entries.length > 0 ? entries[0] : null;
}
