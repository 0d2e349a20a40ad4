"use client";

// The sections of a statement file, each with its title and rows, and whether the statement's
// lines are taken from it: the user takes any section in or leaves it out before importing, and
// the lines, the duplicate check and the import follow.
import { Loader2 } from "lucide-react";
import { useId } from "react";

import { Checkbox } from "@/components/ui/checkbox";
import type { SectionChoice } from "@/lib/statements/choose";
import { countOf } from "@/lib/statements/display";
import type { SectionSummary } from "@/lib/statements/statement";

export interface StatementSectionsProps {
  sections: SectionSummary[];
  // The choice asked for and not yet made, shown meanwhile.
  choosing: SectionChoice | null;
  disabled?: boolean;
  onChoose: (choice: boolean[]) => void;
}

export const sectionTitle = (s: Pick<SectionSummary, "title">): string => (s.title.trim() === "" ? "Untitled section" : s.title);

export function StatementSections({ sections, choosing, disabled, onChoose }: StatementSectionsProps) {
  const id = useId();
  if (sections.length === 0) return null;
  const taken = sections.map((s, k) => choosing?.[k] ?? s.taken);
  const lines = sections.some((s) => s.lineCount > 0);
  const none = lines && !sections.some((s, k) => taken[k] && s.lineCount > 0);
  // Sections the file does not say are posted, left out until the user takes them in.
  const asked = sections.filter((s, k) => s.ask && !taken[k] && s.lineCount > 0).length;
  return (
    <fieldset className="rounded-md border p-2 text-sm" data-testid="statement-sections">
      <legend className="px-1 font-medium">Sections of the file</legend>
      <ul className="max-h-32 space-y-1 overflow-auto">
        {sections.map((s, k) => {
          const box = `${id}-${k}`;
          const empty = s.lineCount === 0;
          return (
            <li key={k} className="flex items-start gap-2" data-testid="statement-section" data-taken={taken[k] && !empty ? "" : undefined} data-ask={s.ask && !empty ? "" : undefined}>
              <Checkbox
                id={box}
                className="mt-0.5"
                checked={taken[k] && !empty}
                disabled={disabled || empty}
                onCheckedChange={(v) => onChoose(taken.map((t, j) => (j === k ? v === true : t)))}
              />
              <label htmlFor={box} className={empty ? "text-muted-foreground" : "cursor-pointer"}>
                <span className="font-medium">{sectionTitle(s)}</span>
                <span className="text-muted-foreground">
                  {" · "}
                  {countOf(s.rowCount, "row", "rows")}
                  {empty ? ", no statement lines" : `, ${countOf(s.lineCount, "line", "lines")}`}
                  {empty ? "" : taken[k] ? " · taken in" : s.ask ? " · left out, yours to decide" : " · left out"}
                  {s.reason ? ` (${s.reason})` : ""}
                </span>
              </label>
            </li>
          );
        })}
      </ul>
      {choosing !== null && (
        <p className="text-muted-foreground mt-1 flex items-center gap-2 text-xs">
          <Loader2 className="size-3 animate-spin" aria-hidden />
          Reading the chosen sections…
        </p>
      )}
      {asked > 0 && !none && choosing === null && (
        <p className="mt-1 text-xs text-amber-700 dark:text-amber-300">
          The file does not say whether {asked === 1 ? "one section's lines are" : `${asked} sections' lines are`} posted: take in the ones that belong to the statement.
        </p>
      )}
      {none && choosing === null && <p className="mt-1 text-xs text-amber-700 dark:text-amber-300">Every section is left out: take in the ones whose lines to import.</p>}
    </fieldset>
  );
}
