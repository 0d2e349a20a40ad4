"use client";
// A delete whose answer did not come: the server may have deleted the records, so they stay out
// of the list until its late answer, the server's push of the delete, or the list read once the
// server can no longer be deleting tells.
import { useMemo, useRef } from "react";

import { settleByRead, settleWrite, type WriteSettlement, type WriteUnknownError } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import type { Id, RecordKind } from "@/lib/server-api";

import { isChangeOfKind } from "./data-changed";

/** How the delete ended; `load` reads the shown year's list again. */
export function settleUnknownDelete(err: WriteUnknownError, kind: RecordKind, ids: readonly Id[], load: () => Promise<readonly unknown[]>): Promise<WriteSettlement> {
  const wanted = new Set(ids.map(String));
  const onChange = (e: Event) => {
    const d = (e as CustomEvent).detail;
    if (!isChangeOfKind(kind, d)) return;
    const gone = d.action === "delete" ? [d.id] : d.action === "batch_delete" ? (d.ids ?? []) : [];
    if ([...wanted].every((id) => gone.some((g) => String(g) === id))) settleWrite(err.key, { kind: "done", result: null });
  };
  window.addEventListener(EVENTS.DATA_CHANGED, onChange);
  const ended = settleByRead(err, async () => {
    const list = await load();
    return !list.some((r) => wanted.has(String((r as { id?: unknown })?.id)));
  });
  void ended.then(() => window.removeEventListener(EVENTS.DATA_CHANGED, onChange));
  return ended;
}

type Listed = { id: Id };

/**
 * A record page's deletes left without an answer: `hold` takes their records out of the list, and
 * `shown` out of every list read meanwhile, until each is settled; then `done` is called when the
 * server deleted them, and they are put back when it refused or still has them (the write's own
 * toast says which). `putBack` also brings back the records of a delete refused at once.
 */
export function useUnknownDeletes<T extends Listed>(setList: (change: (list: readonly T[]) => readonly T[]) => void) {
  const held = useRef(new Set<string>());
  return useMemo(() => {
    const putBack = (removed: readonly T[]) => setList((list) => [...list, ...removed.filter((r) => !list.some((l) => String(l.id) === String(r.id)))]);
    const shown = (list: readonly T[]) => (held.current.size === 0 ? list : list.filter((r) => !held.current.has(String(r.id))));
    const hold = (err: WriteUnknownError, kind: RecordKind, removed: readonly T[], load: () => Promise<readonly unknown[]>, done: () => void) => {
      const keys = removed.map((r) => String(r.id));
      for (const id of keys) held.current.add(id);
      setList((list) => list.filter((r) => !keys.includes(String(r.id))));
      void settleUnknownDelete(err, kind, keys, load).then((ended) => {
        for (const id of keys) held.current.delete(id);
        if (ended.kind === "done") return done();
        if (ended.kind !== "released") putBack(removed);
      });
    };
    return { shown, hold, putBack };
  }, [setList]);
}
