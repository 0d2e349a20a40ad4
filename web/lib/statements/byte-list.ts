// A file's bytes as the JSON list of numbers the server takes, written a slice at a time with a
// pause between slices: a statement file of many MiB becomes tens of MiB of text, which written
// at once would hold the page for seconds.
import { JsonText } from "@/lib/ws-client";

const SLICE = 256 * 1024;

const pause = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function byteListText(bytes: Uint8Array, slice = SLICE): Promise<JsonText<number[]>> {
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += slice) {
    if (at > 0) await pause();
    parts.push(bytes.subarray(at, at + slice).join(","));
  }
  return new JsonText(`[${parts.join(",")}]`);
}
