// The bounds a server frame is held to before JSON.parse builds it: a frame of N bytes may hold
// N/3 values ("[{},{},...]"), and building millions of them costs the page far more than N, so
// one linear pass that builds nothing counts the values and the nesting first. The native half
// holds the frames it reads to the same bounds; only a reply here may be wider (see below).

// Values a frame may hold, the frame itself counted (keys are not values).
export const MAX_FRAME_VALUES = 200_000;
// A reply carries what the page asked for (a year's records or statement lines, some 25
// characters a value), so it may hold more values while they average at least this many
// characters each: what building it costs then stays a small multiple of its size.
export const MIN_REPLY_CHARS_PER_VALUE = 12;
// Arrays and objects open at once, the outermost counted: walking a value recurses per level.
export const MAX_FRAME_DEPTH = 128;

export const TOO_MANY_VALUES = `has more than ${MAX_FRAME_VALUES} elements`;
export const TOO_DEEP = `nested deeper than ${MAX_FRAME_DEPTH} levels`;

export interface FrameScan {
  values: number;
  // The deepest nesting met.
  depth: number;
  // Where the top-level "id" member's value lies when it is text and named once, else null.
  idAt: readonly [number, number] | null;
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COLON = 0x3a;
const COMMA = 0x2c;
const OPEN_BRACE = 0x7b;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACE = 0x7d;
const CLOSE_BRACKET = 0x5d;

const blank = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;
// What ends a number, true, false or null.
const endsWord = (c: number) =>
  blank(c) || c === COMMA || c === COLON || c === QUOTE || c === OPEN_BRACE || c === OPEN_BRACKET || c === CLOSE_BRACE || c === CLOSE_BRACKET;

// Past the quote that closes the string opened at `open` (the text's end when none does). The
// next quote is searched for natively, as most of a record's text lies in strings; it closes the
// string unless an odd run of backslashes stands before it.
function stringEnd(text: string, open: number): number {
  for (let q = open; ; ) {
    q = text.indexOf('"', q + 1);
    if (q < 0) return text.length;
    let b = q - 1;
    while (text.charCodeAt(b) === BACKSLASH) b--;
    if ((q - 1 - b) % 2 === 0) return q + 1;
  }
}

/** Counts the values and nesting of a frame's text without building anything; the text is not checked otherwise. */
export function scanFrame(text: string): FrameScan {
  const n = text.length;
  let values = 0;
  let depth = 0;
  let deepest = 0;
  let topObject = false;
  let ids = 0;
  let idNext = false; // the value that comes next is the top-level "id"
  let idFrom = -1;
  let idTo = -1;
  let i = 0;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      const from = i;
      i = stringEnd(text, i);
      // A string followed by ":" is a member's name, not a value.
      let j = i;
      while (j < n && blank(text.charCodeAt(j))) j++;
      if (j < n && text.charCodeAt(j) === COLON) {
        idNext = depth === 1 && topObject && i - from === 4 && text.charCodeAt(from + 1) === 0x69 && text.charCodeAt(from + 2) === 0x64;
        if (idNext) ids++;
        i = j + 1;
        continue;
      }
      values++;
      if (idNext) {
        idFrom = from;
        idTo = i;
      }
      idNext = false;
      continue;
    }
    if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      if (values === 0) topObject = c === OPEN_BRACE;
      values++;
      idNext = false;
      if (++depth > deepest) deepest = depth;
      i++;
      continue;
    }
    if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
      if (depth > 0) depth--;
      i++;
      continue;
    }
    if (c === COMMA || c === COLON || blank(c)) {
      i++;
      continue;
    }
    values++;
    idNext = false;
    for (i++; i < n && !endsWord(text.charCodeAt(i)); i++);
  }
  // A repeated id names no request.
  const idAt = ids === 1 && idFrom >= 0 ? ([idFrom, Math.min(idTo, n)] as const) : null;
  return { values, depth: deepest, idAt };
}

/** Why a frame of `length` characters is refused before it is parsed ("has more than 200000 elements"), or null. */
export function frameRefusal(scan: FrameScan, length: number, reply = false): string | null {
  if (scan.depth > MAX_FRAME_DEPTH) return TOO_DEEP;
  if (scan.values <= MAX_FRAME_VALUES) return null;
  if (reply && length >= scan.values * MIN_REPLY_CHARS_PER_VALUE) return null;
  return TOO_MANY_VALUES;
}

/** The top-level id the scan found, read from the text: one short string, however large the frame. */
export function scannedId(text: string, scan: FrameScan): string | null {
  if (!scan.idAt) return null;
  try {
    const id: unknown = JSON.parse(text.slice(scan.idAt[0], scan.idAt[1]));
    return typeof id === 'string' ? id : null;
  } catch {
    return null;
  }
}
