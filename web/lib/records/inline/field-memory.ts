// The suggestion list of a field-memory box: entries learned for the same payee first, then
// the column's own, each value once, narrowed by what is typed.
import type { FieldMemoryEntry } from "@/lib/server-api";

export interface FieldMemoryOption {
  id: FieldMemoryEntry["id"];
  value: string;
  useCount: number;
  /** Also among the entries learned for the linked value. */
  linked: boolean;
}

export type FieldMemoryRow =
  | { type: "heading"; label: "Suggested" | "All" }
  | { type: "entry"; option: FieldMemoryOption; selected: boolean; useCountText: string | null };

const key = (value: string) => value.toLowerCase();

// Linked entries first, then general ones; a value already offered is not offered again, in
// any case. A general entry equal to a linked one marks that linked one.
export function mergeFieldMemory(
  linked: readonly FieldMemoryEntry[],
  general: readonly FieldMemoryEntry[],
): FieldMemoryOption[] {
  const seen = new Set<string>();
  const options: FieldMemoryOption[] = [];
  for (const [entries, isLinked] of [[linked, true], [general, false]] as const) {
    for (const entry of entries) {
      if (typeof entry?.value !== "string") continue;
      const k = key(entry.value);
      if (seen.has(k)) continue;
      seen.add(k);
      options.push({ id: entry.id, value: entry.value, useCount: entry.useCount ?? 0, linked: isLinked });
    }
  }
  return options;
}

export function narrowFieldMemory(options: readonly FieldMemoryOption[], typed: string): FieldMemoryOption[] {
  if (typed === "") return [...options];
  const k = key(typed);
  return options.filter((o) => key(o.value).includes(k));
}

// The list as drawn: headings only while not narrowed and with linked entries, the use count
// only on linked entries while not narrowed.
export function fieldMemoryRows(options: readonly FieldMemoryOption[], typed: string, current: string): FieldMemoryRow[] {
  const narrowed = typed !== "";
  const shown = narrowFieldMemory(options, typed);
  const headed = !narrowed && shown.some((o) => o.linked);
  const rows: FieldMemoryRow[] = [];
  let generalHeaded = false;
  shown.forEach((option, i) => {
    if (headed && i === 0) rows.push({ type: "heading", label: "Suggested" });
    if (headed && !option.linked && !generalHeaded) {
      rows.push({ type: "heading", label: "All" });
      generalHeaded = true;
    }
    rows.push({
      type: "entry",
      option,
      selected: option.value === current,
      useCountText: option.linked && !narrowed ? `${option.useCount}x` : null,
    });
  });
  return rows;
}

export function emptyFieldMemoryText(typed: string): string {
  return typed.trim() !== "" ? "No matching descriptions" : "No recent descriptions";
}

// What leaving the box learns: the trimmed value, or nothing when blank.
export function fieldMemoryValueToLearn(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed === "" ? null : trimmed;
}

// A learned entry goes to the front of the general list, in place of its older self.
export function withLearnedEntry(general: readonly FieldMemoryEntry[], learned: FieldMemoryEntry): FieldMemoryEntry[] {
  return [learned, ...general.filter((e) => e.id !== learned.id)];
}

// The highlight after an arrow key: -1 is none. Wraps at both ends; a closed list opens on the
// first entry (down) or the last (up).
export function moveHighlight(current: number, count: number, direction: "down" | "up", open: boolean): number {
  if (count <= 0) return -1;
  if (!open || current < 0 || current >= count) return direction === "down" ? 0 : count - 1;
  return direction === "down" ? (current + 1) % count : (current - 1 + count) % count;
}

// The value Enter takes from an open list: the highlighted entry, else the first shown entry
// when something was typed, else none.
export function enterChoice(shown: readonly FieldMemoryOption[], highlight: number, typed: string): string | null {
  if (shown.length === 0) return null;
  if (highlight >= 0 && highlight < shown.length) return shown[highlight].value;
  return typed !== "" ? shown[0].value : null;
}
