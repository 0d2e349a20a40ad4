// The user's choice of the file's sections: the statement made of the lines of the sections taken
// in, in file order, with what depends on those lines (the lines outside the period, the listed
// rows' places) worked out again. Runs in the parse worker, beside the statement it was read as.
import type { ListedAmount, ParsedStatement } from "./statement";

/** One flag per section of the file, in file order: its lines are taken in. */
export type SectionChoice = readonly boolean[];

/** The sections a statement takes its lines from. */
export const takenOf = (statement: Pick<ParsedStatement, "sections">): boolean[] => statement.sections.map((s) => s.taken);

// Where each section's lines start among the lines of the given choice (-1 when left out), and
// the count of those lines.
function starts(statement: ParsedStatement, choice: SectionChoice): { at: number[]; count: number } {
  const at: number[] = [];
  let count = 0;
  statement.sections.forEach((s, k) => {
    at.push(choice[k] ? count : -1);
    if (choice[k]) count += s.lines.length;
  });
  return { at, count };
}

/**
 * The statement with the given sections taken in (a missing flag keeps the statement's own). A
 * row listed, not imported, keeps its place among the lines of its own section, and goes with it
 * when that section is left out; so each choice is made from the statement as the file was read.
 */
export function chooseSections(statement: ParsedStatement, choice: SectionChoice): ParsedStatement {
  const taken = statement.sections.map((s, k) => choice[k] ?? s.taken);
  const rows = statement.sections.flatMap((s, k) => (taken[k] ? s.lines : []));
  // A listed row's place is given among the statement's lines: found in the section it falls in
  // (the last one taken for a place after every line).
  const before = starts(statement, takenOf(statement));
  const after = starts(statement, taken);
  const listedAmounts: ListedAmount[] = [];
  for (const l of statement.listedAmounts) {
    let k = -1;
    statement.sections.forEach((s, j) => {
      const from = before.at[j];
      if (from >= 0 && s.lines.length > 0 && (l.before >= from && (l.before < from + s.lines.length || l.before === before.count))) k = j;
    });
    if (k >= 0 && after.at[k] >= 0) listedAmounts.push({ ...l, before: after.at[k] + l.before - before.at[k] });
  }
  // The ISO texts of UTC midnights order as their days.
  const outsidePeriod: number[] = [];
  rows.forEach((l, i) => {
    if (l.date < statement.periodFrom || l.date > statement.periodTo) outsidePeriod.push(i);
  });
  return {
    ...statement,
    rows,
    sections: statement.sections.map((s, k) => (s.taken === taken[k] ? s : { ...s, taken: taken[k] })),
    outsidePeriod,
    listedAmounts,
  };
}
