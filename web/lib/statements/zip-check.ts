// The zip checks made before the spreadsheet reader sees a workbook: a damaged directory, an
// inflater that would not end, or a workbook that unpacks past the limit is refused first.

// A workbook inflates to far more than its file; past this the file is refused before it is read.
export const MAX_UNZIPPED_BYTES = 512 * 1024 * 1024;

// A zip the reader can walk safely: every entry of the central directory has its local header
// where it says, with the same name, a known method and its data inside the file (the reader
// trusts the local headers, and a damaged one can send its inflater round for ever). Answers the
// uncompressed size the directory declares and where each entry's data lies as the reader will
// take it, or null when the bytes are no zip.
export interface ZipEntry {
  name: string;
  method: number;
  data: number;
  size: number;
}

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
    total += view.getUint32(p + 24, true);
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
    // The reader takes the compressed size from the local header.
    const localSize = view.getUint32(local + 18, true);
    if (data + localSize > cdStart) throw damaged(`entry ${n + 1} runs past its data`);
    entries.push({ name: new TextDecoder().decode(name), method, data, size: localSize });
    p += 46 + nameLen + extraLen + commentLen;
  }
  return { unzipped: total, entries };
}

// Inflates every compressed entry with the platform's own inflater, counting what comes out:
// a stream that is damaged or unpacks past the limit is refused before the reader's inflater
// (which may not end on damaged data) sees it.
export async function inflateChecked(bytes: Uint8Array, entries: ZipEntry[]): Promise<void> {
  let total = 0;
  for (const e of entries) {
    if (e.method !== 8) {
      total += e.size;
      continue;
    }
    const stream = new Blob([bytes.subarray(e.data, e.data + e.size) as BlobPart]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    const reader = stream.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.byteLength;
        if (total > MAX_UNZIPPED_BYTES) {
          await reader.cancel();
          throw new Error(`The workbook unpacks to more than ${MAX_UNZIPPED_BYTES / 1048576} MiB, more than a statement can hold`);
        }
      }
    } catch (err) {
      if (err instanceof Error && err.message.startsWith("The workbook unpacks")) throw err;
      throw damaged(`${e.name} cannot be unpacked`);
    }
  }
}
