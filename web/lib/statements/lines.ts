// A statement's lines as one JSON text with the end of each line in it: written once in the parse
// worker and handed to the page whole, so the page never receives (or writes) a graph of many
// thousand objects. The page sends the text as it is and reads back only the lines it draws.
import type { StatementLineInput } from "@/lib/server-api";
import { JsonText } from "@/lib/ws-client";

export interface WrittenLines {
  text: string;
  // ends[i]: where line i's JSON ends in the text; the next line starts one comma later.
  ends: Uint32Array;
}

// Written as one text at once, then cut at the line starts: every line is a flat object with the
// same first member, so `},{"<first>":` only stands between two lines (inside a text a quote is
// written escaped, and the quote that ends a text is followed by a comma or a brace). Lines of
// another shape are written one by one.
export function writeLines(rows: readonly StatementLineInput[]): WrittenLines {
  const text = JSON.stringify(rows);
  const ends = new Uint32Array(rows.length);
  const first = rows.length > 0 ? Object.keys(rows[0])[0] : undefined;
  if (first === undefined) return rows.length === 0 ? { text, ends } : writeEach(rows);
  const start = `},{${JSON.stringify(first)}:`;
  let at = 0;
  for (let i = 0; i < rows.length - 1; i++) {
    at = text.indexOf(start, at);
    if (at < 0) return writeEach(rows);
    ends[i] = ++at;
  }
  ends[rows.length - 1] = text.length - 1;
  return text.indexOf(start, at) < 0 ? { text, ends } : writeEach(rows);
}

function writeEach(rows: readonly StatementLineInput[]): WrittenLines {
  const parts: string[] = new Array(rows.length);
  const ends = new Uint32Array(rows.length);
  let at = 1;
  for (let i = 0; i < rows.length; i++) {
    parts[i] = JSON.stringify(rows[i]);
    at += parts[i].length;
    ends[i] = at;
    at += 1;
  }
  return { text: `[${parts.join(",")}]`, ends };
}

/** The lines of a written statement: their count, the whole JSON text, and one line by index. */
export class StatementLines {
  readonly json: JsonText<StatementLineInput[]>;
  private readonly read = new Map<number, StatementLineInput>();

  constructor(
    private readonly written: WrittenLines,
  ) {
    this.json = new JsonText(written.text);
  }

  get length(): number {
    return this.written.ends.length;
  }

  at(index: number): StatementLineInput | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.length) return undefined;
    let line = this.read.get(index);
    if (line === undefined) {
      const { text, ends } = this.written;
      line = JSON.parse(text.slice(index === 0 ? 1 : ends[index - 1] + 1, ends[index])) as StatementLineInput;
      this.read.set(index, line);
    }
    return line;
  }
}
