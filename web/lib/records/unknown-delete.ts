// A delete whose answer did not come: the server may have deleted the records, so they stay out
// of the list until its late answer, the server's push of the delete, or the list read once the
// server can no longer be deleting tells.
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
