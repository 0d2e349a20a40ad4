// A workbook's zip, checked and unpacked before the spreadsheet reader sees it: a damaged
// directory, a stream that cannot be inflated, or a workbook that unpacks past the limit is
// refused first.

// A workbook inflates to far more than its file; past this the file is refused before it is read.
export const MAX_UNZIPPED_BYTES = 512 * 1024 * 1024;

// A zip that can be walked safely: every entry of the central directory has its local header
// where it says, with the same name, a known method and its data inside the file (the data
// starts where the local header puts it). Answers the
// uncompressed size the directory declares and where each entry's data lies, or null when the
// bytes are no zip.
export interface ZipEntry {
  name: string;
  // The name as the reader spells it: one character per byte.
  path: string;
  method: number;
  data: number;
  size: number;
  // The uncompressed size the directory states.
  unzipped: number;
}

const latin1 = (b: Uint8Array): string => {
  let s = "";
  for (let i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);
  return s;
};

const damaged = (what: string) => new Error(`The file is not a readable workbook (damaged zip: ${what})`);

export function checkZip(bytes: Uint8Array): { unzipped: number; entries: ZipEntry[] } | null {
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const stop = Math.max(0, bytes.length - 22 - 65_535);
  let end = -1;
  for (let i = bytes.length - 22; i >= stop; i--) {
    if (view.getUint32(i, true) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0) throw damaged("no central directory");
  const count = view.getUint16(end + 10, true);
  const cdStart = view.getUint32(end + 16, true);
  if (count === 0 || cdStart >= end) throw damaged("empty central directory");
  let p = cdStart;
  let total = 0;
  const entries: ZipEntry[] = [];
  for (let n = 0; n < count; n++) {
    if (p + 46 > end || view.getUint32(p, true) !== 0x02014b50) throw damaged(`directory entry ${n + 1}`);
    const method = view.getUint16(p + 10, true);
    const csize = view.getUint32(p + 20, true);
    const unzipped = view.getUint32(p + 24, true);
    total += unzipped;
    const nameLen = view.getUint16(p + 28, true);
    const extraLen = view.getUint16(p + 30, true);
    const commentLen = view.getUint16(p + 32, true);
    const local = view.getUint32(p + 42, true);
    const name = bytes.subarray(p + 46, p + 46 + nameLen);
    if (method !== 0 && method !== 8) throw damaged(`entry ${n + 1} uses method ${method}`);
    if (local + 30 > cdStart || view.getUint32(local, true) !== 0x04034b50) throw damaged(`entry ${n + 1} has no local header`);
    const localName = view.getUint16(local + 26, true);
    const localExtra = view.getUint16(local + 28, true);
    const data = local + 30 + localName + localExtra;
    if (localName !== nameLen || view.getUint16(local + 8, true) !== method || data + csize > cdStart) throw damaged(`entry ${n + 1} disagrees with its local header`);
    for (let k = 0; k < nameLen; k++) if (bytes[local + 30 + k] !== name[k]) throw damaged(`entry ${n + 1} has another name in its local header`);
    // The sizes come from the directory: a zip written as a stream leaves them out of the local
    // header (flag bit 3) and puts them in a descriptor after the data.
    entries.push({ name: new TextDecoder().decode(name), path: latin1(name), method, data, size: csize, unzipped });
    p += 46 + nameLen + extraLen + commentLen;
  }
  return { unzipped: total, entries };
}

// An entry's buffer starts at the size its directory states, but never past what its data could
// give (deflate packs at most about 1032 bytes into one) nor past a first share of the limit; a
// stream that gives more grows it.
const MAX_DEFLATE_RATIO = 1032;
const FIRST_BUFFER_LIMIT = 64 * 1024 * 1024;

// Every entry's contents, inflated by the platform's own inflater and counted as they come: a
// stream that is damaged or unpacks past the limit is refused. The reader is then given these
// contents and never runs its own inflater (which may not end on damaged data, and is slow).
export async function unzipChecked(bytes: Uint8Array, entries: ZipEntry[]): Promise<Uint8Array[]> {
  const out: Uint8Array[] = [];
  let total = 0;
  for (const e of entries) {
    const data = bytes.subarray(e.data, e.data + e.size);
    if (e.method !== 8) {
      total += e.size;
      if (total > MAX_UNZIPPED_BYTES) throw tooBig();
      out.push(data.slice());
      continue;
    }
    const content = await inflate(data, Math.min(e.unzipped, e.size * MAX_DEFLATE_RATIO, FIRST_BUFFER_LIMIT), MAX_UNZIPPED_BYTES - total).catch((err) => {
      throw err === TOO_BIG ? tooBig() : damaged(`${e.name} cannot be unpacked`);
    });
    total += content.length;
    out.push(content);
  }
  return out;
}

const TOO_BIG = new Error("too big");
const tooBig = () => new Error(`The workbook unpacks to more than ${MAX_UNZIPPED_BYTES / 1048576} MiB, more than a statement can hold`);

// One raw deflate stream into one buffer, written to the inflater whole (a Blob's stream would
// hand it over in small pieces); fails with TOO_BIG past `limit` bytes.
async function inflate(data: Uint8Array, expected: number, limit: number): Promise<Uint8Array> {
  const inflater = new DecompressionStream("deflate-raw");
  const writer = inflater.writable.getWriter();
  writer.write(data as BufferSource).catch(() => {});
  writer.close().catch(() => {});
  const reader = inflater.readable.getReader();
  let buf = new Uint8Array(Math.max(0, expected));
  let at = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.byteLength > limit) throw TOO_BIG;
      if (at + value.byteLength > buf.length) {
        const grown = new Uint8Array(Math.min(limit, Math.max(at + value.byteLength, buf.length * 2)));
        grown.set(buf.subarray(0, at));
        buf = grown;
      }
      buf.set(value, at);
      at += value.byteLength;
    }
  } catch (err) {
    await reader.cancel().catch(() => {});
    throw err;
  }
  return at === buf.length ? buf : buf.slice(0, at);
}
