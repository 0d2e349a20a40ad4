import { VARIANT_SEPARATOR } from "./search-text";
import { blockText, markHits, type BlockText } from "./text-blocks";

/** What a whole-table search reads of a row. */
export interface SearchRow {
  getValue(columnId: string): unknown;
  /** The record the row shows; its texts are kept while it stays in its place. */
  original?: unknown;
}

/** The rows a search runs over, in order. */
export interface SearchRows {
  /** The rows themselves: the same list means the same rows in the same places. */
  readonly list: readonly unknown[];
  /** Row i as the search reads it. */
  at(i: number): SearchRow;
  /** A column's values by row, for reading a column down many rows. */
  column?(columnId: string): (i: number) => unknown;
}

/** How the search reads one column's cells; an empty cell (null, undefined or "") has no text. */
export interface SearchColumn {
  /** The cell's searchable text, in any case. */
  text(value: unknown): string;
  /** Whether the cell is a number, kept apart from the words. */
  isFigure(value: unknown): boolean;
  /** A text cell is its own searchable text, and never a number. */
  readonly plain?: boolean;
  /** False when no cell of the column is a number. */
  readonly holdsFigures?: boolean;
}

/** A whole-table search over a set of columns. */
export interface RecordSearch {
  /** Whether one row holds the needle (trimmed and lowered). */
  matches(row: SearchRow, needle: string): boolean;
  /** Which rows (by place, 1 for a hit) hold the needle; the answer is reused by the next search. */
  find(rows: SearchRows, needle: string): Uint8Array;
  /** Builds one more block of texts ahead of a search; false once every text is built. */
  prepareNext(rows: SearchRows): boolean;
}

// A number's texts are digits, signs, separators and an exponent's "e" in every locale's plain
// form: a needle with any other letter cannot be among them, and their dear formatting waits
// until a needle can.
const NOT_IN_FIGURES = /(?!e)\p{L}/u;

const BLOCK_ROWS = 2048;

interface Block {
  /** What each row showed when the texts were built. */
  records: unknown[];
  words?: BlockText;
  figures?: BlockText;
}

/**
 * A search over the given columns: each row's cell texts joined into one text (kept apart, as a
 * cell's variants are) and lowered, so that a search looks once per row. The texts of a table's
 * rows are built a block of rows at a time and kept while the block's records stay in place.
 * Number cells are kept in a text of their own, built at the first needle that could be in one.
 */
export function recordSearch(columnIds: readonly string[], columnOf: (columnId: string) => SearchColumn): RecordSearch {
  const columns = columnIds.map(columnOf);
  const plain = columns.map((c) => c.plain === true);
  // The numbers' pass reads only the columns that can hold one.
  const figureColumns = columns.flatMap((c, k) => (c.holdsFigures === false ? [] : [k]));
  const allColumns = columns.map((_, k) => k);
  // Row i's cells (its words, or its numbers) appended to `text`, cell c read by `read(c, i)`.
  const append = (read: (c: number, i: number) => unknown, i: number, figures: boolean, text: string): string => {
    const which = figures ? figureColumns : allColumns;
    let first = true;
    for (let k = 0; k < which.length; k++) {
      const c = which[k];
      const value = read(c, i);
      if (value === null || value === undefined || value === "") continue;
      let cell: string;
      if (plain[c] && typeof value === "string") {
        if (figures) continue;
        cell = value;
      } else {
        if (columns[c].isFigure(value) !== figures) continue;
        cell = columns[c].text(value);
        if (cell === "") continue;
      }
      text = first ? text + cell : text + VARIANT_SEPARATOR + cell;
      first = false;
    }
    return text;
  };
  const textOfRow = (row: SearchRow, figures: boolean) => append((c) => row.getValue(columnIds[c]), 0, figures, "").toLowerCase();

  let blocks: (Block | undefined)[] = [];
  let synced: readonly unknown[] | null = null;
  let hits = new Uint8Array(0);
  const recordOf = (rows: SearchRows, i: number) => {
    const original = rows.at(i).original;
    return typeof original === "object" && original !== null ? original : rows.list[i];
  };
  // Blocks whose rows are no longer the same records are built again.
  const sync = (rows: SearchRows) => {
    if (rows.list === synced) return;
    synced = rows.list;
    const n = rows.list.length;
    blocks = blocks.slice(0, Math.ceil(n / BLOCK_ROWS));
    blocks.forEach((block, b) => {
      const from = b * BLOCK_ROWS;
      const count = Math.min(n, from + BLOCK_ROWS) - from;
      let same = block !== undefined && block.records.length === count;
      for (let k = 0; same && k < count; k++) same = block!.records[k] === recordOf(rows, from + k);
      if (!same) blocks[b] = undefined;
    });
  };
  const textOfBlock = (rows: SearchRows, b: number, figures: boolean): BlockText => {
    const from = b * BLOCK_ROWS;
    const to = Math.min(rows.list.length, from + BLOCK_ROWS);
    let block = blocks[b];
    if (!block) {
      const records: unknown[] = [];
      for (let i = from; i < to; i++) records.push(recordOf(rows, i));
      blocks[b] = block = { records };
    }
    const key = figures ? "figures" : "words";
    if (block[key]) return block[key];
    // Each column's reader is looked up once for the block, not once per cell.
    const readers = rows.column ? columnIds.map((id) => rows.column!(id)) : null;
    const read = readers ? (c: number, i: number) => readers[c](i) : (c: number, i: number) => rows.at(i).getValue(columnIds[c]);
    return (block[key] = blockText(from, to, (i, text) => append(read, i, figures, text)));
  };
  const blockCount = (rows: SearchRows) => Math.ceil(rows.list.length / BLOCK_ROWS);

  return {
    matches(row, needle) {
      return textOfRow(row, false).includes(needle) || (!NOT_IN_FIGURES.test(needle) && textOfRow(row, true).includes(needle));
    },
    find(rows, needle) {
      sync(rows);
      if (hits.length === rows.list.length) hits.fill(0);
      else hits = new Uint8Array(rows.list.length);
      const figures = !NOT_IN_FIGURES.test(needle);
      for (let b = 0; b < blockCount(rows); b++) {
        markHits(textOfBlock(rows, b, false), needle, hits, b * BLOCK_ROWS);
        if (figures) markHits(textOfBlock(rows, b, true), needle, hits, b * BLOCK_ROWS);
      }
      return hits;
    },
    prepareNext(rows) {
      sync(rows);
      // The words of every row first, which most searches look in; then the numbers' texts.
      for (const figures of [false, true]) {
        for (let b = 0; b < blockCount(rows); b++) {
          if (blocks[b]?.[figures ? "figures" : "words"] === undefined) {
            textOfBlock(rows, b, figures);
            return true;
          }
        }
      }
      return false;
    },
  };
}
