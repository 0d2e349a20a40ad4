// The server's echoes of a row's own update, held by the page's list until the row's save ends,
// and the end of a save: the list and the closing row then change in one drawing, drawn as the
// answer is taken, rather than the echo drawn first and the closed row in a drawing after it
// (each of which lets the browser's other work, a frame say, in ahead of it).
import { flushSync } from "react-dom";

import type { DataChangedDetail } from "@/lib/records/data-changed";
import { CLIENT_ID, type RecordKind } from "@/lib/server-api";

type Take = () => void;

// Updates whose answers are awaited, by record: what to do with each echo heard meanwhile.
const updatesOut = new Map<string, Take[]>();
let ending = false;

const keyOf = (kind: RecordKind, id: unknown) => `${kind}\u0000${String(id)}`;

/** Holds the echoes of an update of record `id` of `kind` until the answered release (each at most once). */
export function holdEchoes(kind: RecordKind, id: unknown): () => void {
  const key = keyOf(kind, id);
  const held: Take[] = [];
  updatesOut.set(key, held);
  return () => {
    if (updatesOut.get(key) === held) updatesOut.delete(key);
    for (const take of held.splice(0)) take();
  };
}

/**
 * When `detail` (a change of `kind`) is the echo of an update a row still awaits the answer of,
 * keeps `take` for the end of the save and answers true.
 */
export function holdEcho(kind: RecordKind, detail: DataChangedDetail, take: Take): boolean {
  if (detail.client_id !== CLIENT_ID || detail.action !== "update") return false;
  const held = updatesOut.get(keyOf(kind, detail.data?.id ?? detail.id));
  if (!held) return false;
  held.push(take);
  return true;
}

/** Whether a save is ending: what it announces is drawn at once, with the row closing. */
export const isSaveEnding = () => ending;

/** Runs `end` as a save's end (see isSaveEnding), drawing what it changes before it returns. */
export function asSaveEnd(end: () => void) {
  ending = true;
  try {
    flushSync(end);
  } finally {
    ending = false;
  }
}
