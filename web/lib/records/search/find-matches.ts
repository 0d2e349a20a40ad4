export interface MatchRange {
  start: number;
  end: number;
}

// Lowers the text one character at a time and remembers where each lowered unit came from, so
// that ranges found in the lowered text are ranges of the text itself even where lowering
// changes a character's length (such as "İ").
function lowered(text: string): { text: string; origin: number[] } {
  let out = "";
  const origin: number[] = [];
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i)!;
    const ch = String.fromCodePoint(cp);
    const low = ch.toLowerCase();
    for (let k = 0; k < low.length; k++) origin.push(i);
    out += low;
    i += ch.length;
  }
  origin.push(text.length);
  return { text: out, origin };
}

/**
 * The places of a term in a text, for marking them in a cell. Matches run left to right and never
 * overlap; the comparison ignores case.
 */
export function findMatches(term: string): (text: string) => MatchRange[] {
  const needle = lowered(term.trim()).text;
  return (text) => {
    if (needle === "") return [];
    const hay = lowered(text);
    const ranges: MatchRange[] = [];
    let from = 0;
    for (;;) {
      const at = hay.text.indexOf(needle, from);
      if (at === -1) return ranges;
      const end = at + needle.length;
      // A match that ends inside a lowered character covers the whole character.
      let last = hay.origin[end];
      if (hay.origin[end - 1] === last) last = nextOrigin(hay.origin, end);
      ranges.push({ start: hay.origin[at], end: last });
      from = end;
    }
  };
}

function nextOrigin(origin: number[], index: number): number {
  const here = origin[index];
  let i = index;
  while (i < origin.length - 1 && origin[i] === here) i++;
  return origin[i];
}

export interface TextPiece {
  text: string;
  match: boolean;
}

/** A cell's text cut at the term's matches, for the cell to draw its own marks. */
export function highlightPieces(text: string, term: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  let at = 0;
  for (const { start, end } of findMatches(term)(text)) {
    if (start > at) pieces.push({ text: text.slice(at, start), match: false });
    pieces.push({ text: text.slice(start, end), match: true });
    at = end;
  }
  if (at < text.length || pieces.length === 0) pieces.push({ text: text.slice(at), match: false });
  return pieces;
}

const UNMARKED_PARENTS = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "SVG", "MARK"]);

/** Whether the table-body highlight looks in a text node, given its parent's tag name and its text. */
export function isHighlightableText(parentTagName: string | null | undefined, text: string): boolean {
  if (parentTagName && UNMARKED_PARENTS.has(parentTagName.toUpperCase())) return false;
  return text.trim() !== "";
}
