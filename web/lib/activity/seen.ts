// What the window has already seen of the activity log, and the count of the unseen shown on
// the top bar's button; both outlive a single sheet.
import { useSyncExternalStore } from "react";

const seen = new Set<string>();
let unseen = 0;
const readers = new Set<() => void>();

const tell = () => {
  for (const r of readers) r();
};

export const activitySeen = {
  has: (id: string | number) => seen.has(String(id)),
  add(ids: Iterable<string | number>) {
    for (const id of ids) seen.add(String(id));
  },
  clear() {
    seen.clear();
  },
  get unseen() {
    return unseen;
  },
  addUnseen(n: number) {
    if (n <= 0) return;
    unseen += n;
    tell();
  },
  resetUnseen() {
    if (unseen === 0) return;
    unseen = 0;
    tell();
  },
  subscribe(fn: () => void) {
    readers.add(fn);
    return () => readers.delete(fn);
  },
};

export function useUnseenActivity(): number {
  return useSyncExternalStore(activitySeen.subscribe, () => unseen, () => 0);
}
