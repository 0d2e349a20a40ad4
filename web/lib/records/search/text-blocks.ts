import { VARIANT_SEPARATOR } from "./search-text";

/** Rows [from, to) of a block as one lowered text: where each row's text starts, and one past. */
export interface BlockText {
  /** Each row's text followed by the separator. */
  text: string;
  /** starts[k] is where row k's text starts; the last entry is the text's length. */
  starts: Int32Array;
}

/** Row i's searchable text (in any case) appended to `text`. */
export type AppendRowText = (i: number, text: string) => string;

const NON_ASCII = /[^\0-\x7f]/;

/**
 * The texts of rows [from, to) as one text, lowered once: a block of rows costs one string where a
 * text per row costs one (and its pieces) per row. Each row's part is exactly its own text lowered.
 */
export function blockText(from: number, to: number, append: AppendRowText): BlockText {
  const starts = new Int32Array(to - from + 1);
  // Appending makes a rope, which is laid flat once, when it is lowered.
  let raw = "";
  for (let i = from; i < to; i++) {
    starts[i - from] = raw.length;
    raw = append(i, raw) + VARIANT_SEPARATOR;
  }
  starts[to - from] = raw.length;
  // Lowering ASCII keeps every character in its place.
  if (!NON_ASCII.test(raw)) return { text: raw.toLowerCase(), starts };
  // Elsewhere lowering may change a text's length (as "İ" does): each row is lowered alone.
  let lowered = "";
  const moved = new Int32Array(starts.length);
  for (let k = 0; k + 1 < starts.length; k++) {
    lowered += raw.slice(starts[k], starts[k + 1] - 1).toLowerCase() + VARIANT_SEPARATOR;
    moved[k + 1] = lowered.length;
  }
  return { text: lowered, starts: moved };
}

/** Sets hits[offset + k] for each row k of the block whose own text holds the needle. */
export function markHits(block: BlockText, needle: string, hits: Uint8Array, offset: number): void {
  if (needle === "") return;
  const { text, starts } = block;
  let k = 0;
  for (let at = text.indexOf(needle); at !== -1; ) {
    while (starts[k + 1] <= at) k++;
    // A match that reaches the row's separator runs into the next row: not the row's own.
    if (at + needle.length < starts[k + 1]) {
      hits[offset + k] = 1;
      at = text.indexOf(needle, starts[++k]);
    } else {
      at = text.indexOf(needle, at + 1);
    }
  }
}
