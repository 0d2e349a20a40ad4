// The workbook stream of an old binary .xls (a compound file), found and copied out here so the
// reader is given the bare stream: its own container reader builds the whole file as lists of
// numbers, many times the file's size, and takes seconds over it in a browser. Any container
// this does not know gives null, and the reader then reads the file whole, as before.
const SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const FREE = 0xffffffff;
const END_OF_CHAIN = 0xfffffffe;
const MINI_STREAM_CUTOFF = 4096;
const NO_ENTRY = 0xffffffff;

export const isCompoundFile = (bytes: Uint8Array): boolean => bytes.length >= SIGNATURE.length && SIGNATURE.every((b, i) => bytes[i] === b);

export function workbookStream(bytes: Uint8Array): Uint8Array | null {
  if (bytes.length < 512 || SIGNATURE.some((b, i) => bytes[i] !== b)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u32 = (at: number) => view.getUint32(at, true);
  const shift = view.getUint16(0x1e, true);
  if (shift !== 9 && shift !== 12) return null;
  const size = 1 << shift;
  const sectors = Math.floor((bytes.length - size) / size);
  const sectorAt = (n: number) => (n + 1) * size;

  // The FAT: its sectors are listed in the header, then in a chain of DIFAT sectors.
  const fatSectors: number[] = [];
  const fatCount = u32(0x2c);
  if (fatCount > sectors) return null;
  for (let i = 0; i < 109 && fatSectors.length < fatCount; i++) fatSectors.push(u32(0x4c + i * 4));
  for (let d = u32(0x44), hops = 0; fatSectors.length < fatCount; hops++) {
    if (d >= sectors || hops > sectors) return null;
    const base = sectorAt(d);
    for (let i = 0; i < size / 4 - 1 && fatSectors.length < fatCount; i++) fatSectors.push(u32(base + i * 4));
    d = u32(base + size - 4);
  }
  if (fatSectors.some((s) => s >= sectors)) return null;
  // The sector after n in its chain (FREE when the FAT does not reach n).
  const next = (n: number) => {
    const fat = fatSectors[Math.floor((n * 4) / size)];
    return fat === undefined ? FREE : u32(sectorAt(fat) + ((n * 4) % size));
  };

  // A chain's sectors in order; a chain that loops, leaves the file or stops early gives null.
  const chain = (start: number, bytesWanted: number): Uint8Array | null => {
    const out = new Uint8Array(bytesWanted);
    const visited = new Uint8Array(sectors);
    let at = 0;
    for (let n = start; at < bytesWanted; ) {
      if (n >= sectors || visited[n]) return null;
      visited[n] = 1;
      const take = Math.min(size, bytesWanted - at);
      out.set(bytes.subarray(sectorAt(n), sectorAt(n) + take), at);
      at += take;
      n = next(n);
    }
    return out;
  };

  // The directory: 128-byte entries; the workbook is a stream among the root's children.
  const dirStart = u32(0x30);
  const entryAt = (i: number): number | null => {
    let n = dirStart;
    for (let hops = Math.floor((i * 128) / size); hops > 0; hops--) {
      if (n >= sectors) return null;
      n = next(n);
    }
    return n >= sectors ? null : sectorAt(n) + ((i * 128) % size);
  };
  const nameOf = (e: number) => {
    const len = Math.min(view.getUint16(e + 0x40, true), 64);
    let name = "";
    for (let k = 0; k + 2 < len; k += 2) name += String.fromCharCode(view.getUint16(e + k, true));
    return name;
  };
  const root = entryAt(0);
  if (root === null || bytes[root + 0x42] !== 5) return null;
  const pending = [u32(root + 0x4c)];
  const seen = new Set<number>();
  let book: number | null = null;
  while (pending.length > 0) {
    const i = pending.pop()!;
    if (i === NO_ENTRY || seen.has(i) || seen.size > 4096) continue;
    seen.add(i);
    const e = entryAt(i);
    if (e === null) return null;
    const name = nameOf(e).toLowerCase();
    // An encrypted file is left to the reader, which names it so.
    if (name === "encryption" || name === "encryptedpackage") return null;
    if (bytes[e + 0x42] === 2 && name === "workbook") return streamOf(e);
    if (bytes[e + 0x42] === 2 && name === "book") book = e;
    pending.push(u32(e + 0x44), u32(e + 0x48));
  }
  return book === null ? null : streamOf(book);

  function streamOf(e: number): Uint8Array | null {
    const length = u32(e + 0x78);
    const start = u32(e + 0x74);
    // Small streams live in the mini stream: left to the reader.
    if (length < MINI_STREAM_CUTOFF || start === END_OF_CHAIN || start === FREE || length > bytes.length) return null;
    const stream = chain(start, length);
    // The stream must open with a BIFF beginning-of-file record, or the reader would take it for text.
    return stream && stream[0] === 0x09 && stream[1] <= 0x08 ? stream : null;
  }
}
