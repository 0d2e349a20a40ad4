// The statement files dialog's list: the imports, plus a made-up entry for every batch of lines
// that has no import record, with per-batch counts from the page's rows; and the dialog's texts.
import type { StatementImportDeleteResult, StatementUnlink } from "@/lib/server-api";

import { formatDisplayDate, isoDay } from "./dates";
import { kindCode } from "./status";
import type { ReconciliationRow, StatementImport } from "./types";

export interface StatementFileEntry extends Omit<StatementImport, "sourceFile"> {
  sourceFile: string | null;
  legacy: boolean;
}

export interface BatchCount {
  lines: number;
  reconciled: number;
}

/** Lines and linked lines per non-empty batch id. */
export function batchCounts(rows: readonly ReconciliationRow[]): Map<string, BatchCount> {
  const out = new Map<string, BatchCount>();
  for (const r of rows) {
    const b = r.statement.importBatchId;
    if (!b) continue;
    const c = out.get(b) ?? { lines: 0, reconciled: 0 };
    c.lines++;
    if (r.link) c.reconciled++;
    out.set(b, c);
  }
  return out;
}

const midnight = (day: string) => (day ? `${day}T00:00:00.000Z` : "");

/** The imports, then one legacy entry per batch without an import, sorted by period start. */
export function statementFileEntries(rows: readonly ReconciliationRow[], imports: readonly StatementImport[]): StatementFileEntry[] {
  const known = new Set(imports.map((i) => i.id));
  const legacy = new Map<string, { sourceFile: string | null; from: string; to: string; count: number }>();
  for (const { statement: l } of rows) {
    const b = l.importBatchId;
    if (!b || known.has(b)) continue;
    const e = legacy.get(b) ?? { sourceFile: null, from: "", to: "", count: 0 };
    e.count++;
    if (!e.sourceFile && l.sourceFile) e.sourceFile = l.sourceFile;
    const day = isoDay(l.valueDate);
    if (day && (!e.from || day < e.from)) e.from = day;
    if (day && (!e.to || day > e.to)) e.to = day;
    legacy.set(b, e);
  }
  const entries: StatementFileEntry[] = [
    ...imports.map((i) => ({ ...i, legacy: false })),
    ...[...legacy].map(([id, e]) => ({
      id,
      sourceFile: e.sourceFile,
      accountNumber: null,
      periodFrom: midnight(e.from),
      periodTo: midnight(e.to),
      rowCount: e.count,
      createdBy: null,
      createdAt: "",
      legacy: true,
    })),
  ];
  const from = (e: StatementFileEntry) => String(e.periodFrom ?? "");
  return entries.sort((a, b) => (from(a) < from(b) ? -1 : from(a) > from(b) ? 1 : 0));
}

export const fileName = (e: Pick<StatementFileEntry, "id" | "sourceFile">) => e.sourceFile || e.id;
export const periodText = (e: Pick<StatementImport, "periodFrom" | "periodTo">) => `${formatDisplayDate(e.periodFrom)} → ${formatDisplayDate(e.periodTo)}`;

export const deleteTooltip = (count: BatchCount) => (count.reconciled > 0 ? "Preview unlinks, then delete" : `Delete ${count.lines} lines`);

export function deleteQuestion(e: StatementFileEntry, lines: number): string {
  return `Delete '${fileName(e)}' (${lines} lines, ${periodText(e)})? You can re-upload the file afterwards.`;
}

const fieldList = (v: unknown): string[] => (Array.isArray(v) ? v.map(String) : []);
export const revertFields = (u: StatementUnlink) => fieldList(u.revertFields);
export const keptFields = (u: StatementUnlink) => fieldList(u.keptFields);

/** "BP 12 · ACME · 1500.00 · 03/01/25": what identifies an unlinked record to the user. */
export function unlinkTitle(u: StatementUnlink): { code: string; rest: string } {
  const slNo = u.slNo === null || u.slNo === undefined || u.slNo === "" ? "" : ` ${u.slNo}`;
  const parts = [
    u.party ? ` · ${u.party}` : "",
    typeof u.amount === "number" && Number.isFinite(u.amount) ? ` · ${u.amount.toFixed(2)}` : "",
    u.entryDate && formatDisplayDate(u.entryDate) ? ` · ${formatDisplayDate(u.entryDate)}` : "",
  ];
  return { code: kindCode(String(u.entityType)), rest: `${slNo}${parts.join("")}` };
}

export const unlinkHeading = (k: number) => `${k} linked ${k === 1 ? "entry" : "entries"} will be unlinked:`;

/** "Deleted 40 lines from 'jan.xlsx', unlinked 2 entries · 3 fields kept (edited after match)". */
export function deletedMessage(result: Partial<StatementImportDeleteResult>, name: string): string {
  const unlinked = Array.isArray(result.unlinked) ? result.unlinked : [];
  const kept = unlinked.reduce((n, u) => n + keptFields(u).length, 0);
  return `Deleted ${result.deleted ?? 0} lines from '${name}'${unlinked.length > 0 ? `, unlinked ${unlinked.length} entries` : ""}${kept > 0 ? ` · ${kept} fields kept (edited after match)` : ""}`;
}
