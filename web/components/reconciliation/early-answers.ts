"use client";
// The page's opening requests, sent as a link to the page is followed rather than when the page
// commits: the route change takes a while, and the server answers meanwhile. The page takes them
// as it mounts; answers not taken soon after the link was followed are left unused, and the page
// asks again.
import { RECO_TABLE_ID } from "@/lib/reconciliation/layout";
import type { ReconciliationPreview, ReconciliationRow, StatementImport, TablePreferences } from "@/lib/server-api";
import * as ServerApi from "@/lib/server-api";
import { readStoredYear } from "@/lib/year";

const PAGE_PATH = "/bank-reconciliation";
// Longer than any route change, short enough that no answer taken is older than a moment.
const FRESH_MS = 2000;

interface Asked {
  year: number;
  at: number;
  prefs?: Promise<TablePreferences | null>;
  data?: { lines: Promise<ReconciliationRow[]>; imports: Promise<StatementImport[]>; preview: Promise<ReconciliationPreview> };
}

let asked: Asked | null = null;

// Kept as sent: whoever takes it sees the failure; if nobody does, it goes unheard.
function quiet<T>(p: Promise<T>): Promise<T> {
  p.catch(() => {});
  return p;
}

/** As a link to the page is followed: the page's requests, in the order the page asks them. */
export function askReconciliationEarly(): void {
  // Following the link on the page itself mounts nothing that would take them.
  if (window.location.pathname === PAGE_PATH) return;
  const year = readStoredYear();
  asked = {
    year,
    at: performance.now(),
    prefs: quiet(ServerApi.getTablePreferences(RECO_TABLE_ID)),
    data: {
      lines: quiet(ServerApi.getBankStatements(year)),
      imports: quiet(ServerApi.getStatementImports()),
      preview: quiet(ServerApi.previewReconciliation()),
    },
  };
}

function fresh(): Asked | null {
  if (asked && performance.now() - asked.at > FRESH_MS) asked = null;
  return asked;
}

/** The table preferences asked for early, once; undefined when none are waiting. */
export function takeEarlyPrefs(): Promise<TablePreferences | null> | undefined {
  const a = fresh();
  const prefs = a?.prefs;
  if (a) a.prefs = undefined;
  return prefs;
}

/** The lines, imports and preview asked for early for `year`, once; undefined when none are waiting. */
export function takeEarlyData(year: number): Asked["data"] {
  const a = fresh();
  const data = a?.year === year ? a.data : undefined;
  if (a) a.data = undefined;
  return data;
}
