import { VARIANT_SEPARATOR } from "./search-text";

/** What a whole-table search reads of a row. */
export interface SearchRow {
  getValue(columnId: string): unknown;
  /** The record the row shows; its texts are kept with it. */
  original?: unknown;
}

/** A whole-table search over a set of columns, on texts kept per record. */
export interface RecordSearch {
  /** Whether the row holds the needle (trimmed and lowered). */
  matches(row: SearchRow, needle: string): boolean;
  /** Builds the row's texts ahead of a search: its words, or with `figures` its numbers' too. */
  prepare(row: SearchRow, figures: boolean): void;
}

interface Texts {
  words: string;
  figures: string | undefined;
}

// A number's texts are digits, signs, separators and an exponent's "e" in every locale's plain
// form: a needle with any other letter cannot be among them, and their dear formatting waits
// until a needle can.
const NOT_IN_FIGURES = /(?!e)\p{L}/u;

/**
 * A search over the given columns: each row's cell texts joined into one text (kept
 * apart, as a cell's variants are), built once and kept with its record, so that a search looks
 * once per row. Number cells are kept in a text of their own, built at the first needle that
 * could be in one.
 */
export function recordSearch(
  columnIds: readonly string[],
  /** A cell's searchable text, in any case. */
  textOf: (value: unknown, columnId: string) => string,
  isFigure: (value: unknown, columnId: string) => boolean,
): RecordSearch {
  const byRecord = new WeakMap<object, Texts>();
  const join = (row: SearchRow, figures: boolean) => {
    let text = "";
    for (const id of columnIds) {
      const value = row.getValue(id);
      if (isFigure(value, id) !== figures) continue;
      const cell = textOf(value, id);
      if (cell !== "") text = text === "" ? cell : text + VARIANT_SEPARATOR + cell;
    }
    // Lowered once for the record, not cell by cell.
    return text.toLowerCase();
  };
  const textsOf = (row: SearchRow, figures: boolean): Texts => {
    const key = typeof row.original === "object" && row.original !== null ? row.original : row;
    let texts = byRecord.get(key);
    if (!texts) byRecord.set(key, (texts = { words: join(row, false), figures: undefined }));
    if (figures && texts.figures === undefined) texts.figures = join(row, true);
    return texts;
  };
  // One needle is asked of every row in turn.
  let needleSeen: string | null = null;
  let figures = false;
  return {
    matches(row, needle) {
      if (needle !== needleSeen) [needleSeen, figures] = [needle, !NOT_IN_FIGURES.test(needle)];
      const texts = textsOf(row, figures);
      return texts.words.includes(needle) || (figures && texts.figures!.includes(needle));
    },
    prepare(row, figures) {
      textsOf(row, figures);
    },
  };
}
