// A column whose cells repeat (a status, a date, a bank) is searched by its distinct values: each
// value's lowered text is built once, a row holds the value's code, and a needle is looked for
// once per value rather than once per row.

/** A column's distinct values, each with its lowered searchable text; code 0 is a cell with none. */
export interface CellCodes {
  /** The code of a cell's value, its text built (by `text`) the first time the value is seen. */
  codeOf(value: unknown, text: (value: unknown) => string): number;
  /** Per code, 1 when the value's text holds the needle. */
  matching(needle: string): Uint8Array;
  readonly size: number;
}

export function cellCodes(): CellCodes {
  const codes = new Map<unknown, number>();
  const texts: string[] = [""];
  return {
    codeOf(value, text) {
      if (value === null || value === undefined || value === "") return 0;
      let code = codes.get(value);
      if (code === undefined) {
        // Lowered alone, as in its row: the separators around a cell keep lowering from looking
        // across it.
        const shown = text(value);
        code = shown === "" ? 0 : texts.push(shown.toLowerCase()) - 1;
        codes.set(value, code);
      }
      return code;
    },
    matching(needle) {
      const hits = new Uint8Array(texts.length);
      for (let code = 1; code < texts.length; code++) if (texts[code].includes(needle)) hits[code] = 1;
      return hits;
    },
    get size() {
      return codes.size;
    },
  };
}

// Few distinct values among the first rows: the column repeats.
const REPEATS = 4;

/** Whether a column's first values (read by place) repeat enough to be searched by code. */
export function repeats(read: (i: number) => unknown, count: number): boolean {
  const seen = new Set<unknown>();
  const most = Math.max(1, Math.floor(count / REPEATS));
  for (let i = 0; i < count; i++) {
    seen.add(read(i));
    if (seen.size > most) return false;
  }
  return true;
}
