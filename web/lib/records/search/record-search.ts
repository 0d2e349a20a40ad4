import { VARIANT_SEPARATOR } from "./search-text";
import { cellCodes, repeats, type CellCodes } from "./cell-codes";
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
  /** The rows' words, but for the columns searched by code. */
  words?: BlockText;
  /** Per column searched by code, each row's code; built with the words. */
  codes?: Int32Array[];
  figures?: BlockText;
}

type Read = (c: number, i: number) => unknown;

/**
 * A search over the given columns: each row's cell texts joined into one text (kept apart, as a
 * cell's variants are) and lowered, so that a search looks once per row. The texts of a table's
 * rows are built a block of rows at a time and kept while the block's records stay in place.
 * Number cells are kept in a text of their own, built at the first needle that could be in one.
 * Columns whose first values repeat are searched by their distinct values instead (cell-codes).
 */
export function recordSearch(columnIds: readonly string[], columnOf: (columnId: string) => SearchColumn): RecordSearch {
  const columns = columnIds.map(columnOf);
  const plain = columns.map((c) => c.plain === true);
  const allColumns = columns.map((_, c) => c);
  // The numbers' pass reads only the columns that can hold one.
  const figureColumns = allColumns.filter((c) => columns[c].holdsFigures !== false);
  // The columns searched by code (none of them holds numbers) and their codes, chosen at the
  // first block built; the other columns' words go into the blocks' texts.
  let coded: number[] | null = null;
  let codes: CellCodes[] = [];
  let wordColumns = allColumns;

  // Row i's cells in the given columns (its words, or its numbers) appended to `text`.
  const append = (read: Read, i: number, which: readonly number[], figures: boolean, text: string): string => {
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
  const textOfRow = (row: SearchRow, figures: boolean) =>
    append((c) => row.getValue(columnIds[c]), 0, figures ? figureColumns : allColumns, figures, "").toLowerCase();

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
    // Codes of values no row holds any more are let go once they outnumber the rows.
    if (codes.some((c) => c.size > 2 * n + BLOCK_ROWS)) {
      coded = null;
      codes = [];
      blocks = [];
    }
    blocks = blocks.slice(0, Math.ceil(n / BLOCK_ROWS));
    blocks.forEach((block, b) => {
      const from = b * BLOCK_ROWS;
      const count = Math.min(n, from + BLOCK_ROWS) - from;
      let same = block !== undefined && block.records.length === count;
      for (let k = 0; same && k < count; k++) same = block!.records[k] === recordOf(rows, from + k);
      if (!same) blocks[b] = undefined;
    });
  };
  const blockOf = (rows: SearchRows, b: number): [Block, number, number, Read] => {
    const from = b * BLOCK_ROWS;
    const to = Math.min(rows.list.length, from + BLOCK_ROWS);
    let block = blocks[b];
    if (!block) {
      const records: unknown[] = [];
      for (let i = from; i < to; i++) records.push(recordOf(rows, i));
      blocks[b] = block = { records };
    }
    // Each column's reader is looked up once for the block, not once per cell.
    const readers = rows.column ? columnIds.map((id) => rows.column!(id)) : null;
    const read: Read = readers ? (c, i) => readers[c](i) : (c, i) => rows.at(i).getValue(columnIds[c]);
    return [block, from, to, read];
  };
  const wordsOf = (rows: SearchRows, b: number): Block => {
    const [block, from, to, read] = blockOf(rows, b);
    if (block.words) return block;
    if (coded === null) {
      const count = Math.min(rows.list.length, BLOCK_ROWS);
      const chosen = allColumns.filter((c) => columns[c].holdsFigures === false && repeats((i) => read(c, i), count));
      coded = chosen;
      codes = chosen.map(() => cellCodes());
      wordColumns = allColumns.filter((c) => !chosen.includes(c));
    }
    block.codes = coded.map((c, k) => {
      const out = new Int32Array(to - from);
      const text = (value: unknown) => columns[c].text(value);
      for (let i = from; i < to; i++) out[i - from] = codes[k].codeOf(read(c, i), text);
      return out;
    });
    block.words = blockText(from, to, (i, text) => append(read, i, wordColumns, false, text));
    return block;
  };
  const figuresOf = (rows: SearchRows, b: number): BlockText => {
    const [block, from, to, read] = blockOf(rows, b);
    return (block.figures ??= blockText(from, to, (i, text) => append(read, i, figureColumns, true, text)));
  };
  const blockCount = (rows: SearchRows) => Math.ceil(rows.list.length / BLOCK_ROWS);

  const search: RecordSearch = {
    matches(row, needle) {
      return textOfRow(row, false).includes(needle) || (!NOT_IN_FIGURES.test(needle) && textOfRow(row, true).includes(needle));
    },
    find(rows, needle) {
      sync(rows);
      if (hits.length === rows.list.length) hits.fill(0);
      else hits = new Uint8Array(rows.list.length);
      // A needle holding the separator may run from one cell into the next, as in a row's text.
      if (needle.includes(VARIANT_SEPARATOR)) {
        for (let i = 0; i < rows.list.length; i++) if (search.matches(rows.at(i), needle)) hits[i] = 1;
        return hits;
      }
      const figures = !NOT_IN_FIGURES.test(needle);
      for (let b = 0; b < blockCount(rows); b++) {
        markHits(wordsOf(rows, b).words!, needle, hits, b * BLOCK_ROWS);
        if (figures) markHits(figuresOf(rows, b), needle, hits, b * BLOCK_ROWS);
      }
      // Every block is built, so every value has its code.
      codes.forEach((column, k) => {
        const found = column.matching(needle);
        if (!found.includes(1)) return;
        for (let b = 0; b < blockCount(rows); b++) {
          const held = blocks[b]!.codes![k];
          const offset = b * BLOCK_ROWS;
          for (let r = 0; r < held.length; r++) if (found[held[r]] === 1) hits[offset + r] = 1;
        }
      });
      return hits;
    },
    prepareNext(rows) {
      sync(rows);
      // The words of every row first, which most searches look in; then the numbers' texts.
      for (let b = 0; b < blockCount(rows); b++) {
        if (blocks[b]?.words === undefined) {
          wordsOf(rows, b);
          return true;
        }
      }
      for (let b = 0; b < blockCount(rows); b++) {
        if (blocks[b]?.figures === undefined) {
          figuresOf(rows, b);
          return true;
        }
      }
      return false;
    },
  };
  return search;
}
