// A statement that is a text file under a workbook's name (CSV, an HTML page): its encoding is
// decided here, before any reader sees it, so that every reader works on the same text. The
// reader's own decoding differs between Node and a Worker (no Buffer there) and breaks HTML cells
// that end in an accented letter.

// Where a page's own charset declaration is looked for.
const DECLARATION_BYTES = 4096;

// Bytes 0x80 to 0x9f of windows-1252 (the rest is Latin-1). Decoded here: Node's decoder reads
// that label as Latin-1.
export const CP1252_HIGH = "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ";

function windows1252(bytes: Uint8Array): string {
  const parts: string[] = [];
  const CHUNK = 8192;
  for (let at = 0; at < bytes.length; at += CHUNK) {
    const chunk = bytes.subarray(at, at + CHUNK);
    const codes = new Array<string>(chunk.length);
    for (let i = 0; i < chunk.length; i++) {
      const b = chunk[i];
      codes[i] = b >= 0x80 && b <= 0x9f ? CP1252_HIGH[b - 0x80] : String.fromCharCode(b);
    }
    parts.push(codes.join(""));
  }
  return parts.join("");
}

interface Decoder {
  decode(bytes: Uint8Array): string;
}

function decoder(label: string, fatal = false): Decoder | null {
  try {
    const d = new TextDecoder(label, { fatal, ignoreBOM: true });
    return d.encoding === "windows-1252" ? { decode: windows1252 } : d;
  } catch {
    return null;
  }
}

// The charset an HTML page (or an XML file) declares near its top, as its label.
function declaredCharset(bytes: Uint8Array): string | null {
  const head = windows1252(bytes.subarray(0, DECLARATION_BYTES));
  const meta = /<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([\w.:-]+)/i.exec(head);
  if (meta) return meta[1];
  const xml = /^\s*<\?xml\b[^>]*?\bencoding\s*=\s*["']([\w.:-]+)["']/i.exec(head);
  return xml ? xml[1] : null;
}

/**
 * The text of a text file: a byte-order mark decides; else the charset an HTML page declares;
 * else UTF-8 when the bytes are valid UTF-8; else windows-1252.
 */
export function decodeText(bytes: Uint8Array): string {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return decoder("utf-8")!.decode(bytes.subarray(3));
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return decoder("utf-16le")!.decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return decoder("utf-16be")!.decode(bytes.subarray(2));
  // UTF-16 without its mark: the text starts with two plain characters, each with a zero byte.
  if (bytes.length >= 4 && bytes[0] !== 0 && bytes[1] === 0 && bytes[2] !== 0 && bytes[3] === 0) return decoder("utf-16le")!.decode(bytes);
  if (bytes.length >= 4 && bytes[0] === 0 && bytes[1] !== 0 && bytes[2] === 0 && bytes[3] !== 0) return decoder("utf-16be")!.decode(bytes);
  const declared = declaredCharset(bytes);
  // A page that says UTF-16 but has no mark was read here as ASCII, so it cannot be UTF-16.
  const named = declared && !/^utf-?16/i.test(declared) ? decoder(declared) : null;
  if (named) return named.decode(bytes);
  try {
    return decoder("utf-8", true)!.decode(bytes);
  } catch {
    return decoder("windows-1252")!.decode(bytes);
  }
}

/** A file that is text: no byte of it is a control character other than blanks and line ends. */
export function looksLikeText(bytes: Uint8Array): boolean {
  if ((bytes[0] === 0xff && bytes[1] === 0xfe) || (bytes[0] === 0xfe && bytes[1] === 0xff)) return true;
  if (bytes.length >= 4 && ((bytes[1] === 0 && bytes[3] === 0 && bytes[0] >= 0x09 && bytes[2] >= 0x09) || (bytes[0] === 0 && bytes[2] === 0 && bytes[1] >= 0x09 && bytes[3] >= 0x09))) return true;
  const n = Math.min(bytes.length, DECLARATION_BYTES);
  for (let i = 0; i < n; i++) {
    const b = bytes[i];
    if (b < 0x20 && b !== 0x09 && b !== 0x0a && b !== 0x0d && b !== 0x0c) return false;
  }
  return true;
}
