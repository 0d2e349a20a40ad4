// A file's bytes as the JSON list of numbers the server takes ("[80,75,3,...]"), written as
// ASCII into one buffer and decoded once: a file of many MiB becomes tens of MiB of text, which
// joining numbers would build slowly and with much garbage.
const DIGITS: Uint8Array[] = Array.from({ length: 256 }, (_, b) => new TextEncoder().encode(String(b)));
const COMMA = 0x2c;

export function writeByteList(bytes: Uint8Array): string {
  const out = new Uint8Array(bytes.length * 4 + 2);
  let at = 0;
  out[at++] = 0x5b;
  for (let i = 0; i < bytes.length; i++) {
    if (i > 0) out[at++] = COMMA;
    const d = DIGITS[bytes[i]];
    for (let k = 0; k < d.length; k++) out[at++] = d[k];
  }
  out[at++] = 0x5d;
  return new TextDecoder().decode(out.subarray(0, at));
}
