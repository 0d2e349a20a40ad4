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
