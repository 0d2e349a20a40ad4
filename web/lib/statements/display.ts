// The statement's ISO texts are UTC midnights: shown by their calendar day, whatever the zone.
import { format, parseISO } from "date-fns";

export function statementDay(iso: string): string {
  const d = parseISO(iso.slice(0, 10));
  return Number.isNaN(d.getTime()) ? iso : format(d, "dd/MM/yy");
}

export function unsupportedFileMessage(name: string): string {
  return `Unsupported file: ${name} (expected .xlsx or .xls)`;
}

export function importedMessage(added: number, skipped: number): string {
  return `Imported ${added} new lines${skipped > 0 ? `, skipped ${skipped} duplicates` : ""}`;
}

export type PreviewTab = "new" | "all" | "dup";

export interface PreviewLine<T> {
  row: T;
  index: number;
  dup: boolean;
}

// The lines a tab of the preview shows, at most `limit` of them, and how many it holds in all:
// a statement of a year holds many thousand lines, and the list draws only the first ones.
export function previewLines<T>(rows: { readonly length: number; at(index: number): T | undefined }, duplicates: ReadonlySet<number>, tab: PreviewTab, limit: number): { shown: PreviewLine<T>[]; total: number } {
  const shown: PreviewLine<T>[] = [];
  let total = 0;
  for (let index = 0; index < rows.length; index++) {
    const dup = duplicates.has(index);
    if (tab !== "all" && dup !== (tab === "dup")) continue;
    total++;
    if (shown.length < limit) shown.push({ row: rows.at(index) as T, index, dup });
  }
  return { shown, total };
}
