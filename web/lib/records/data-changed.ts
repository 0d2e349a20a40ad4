// The DATA_CHANGED window event as the record lists read it, and the merge of one event into a
// list of one record kind.
import type { Id, RecordKind } from "@/lib/server-api";
import { deepFreeze } from "./freeze";

export type DataChangedAction = "create" | "update" | "delete" | "batch_delete" | "attachment_uploaded";

export interface DataChangedDetail {
  type?: string;
  action?: DataChangedAction | string;
  data?: Record<string, unknown> & { id?: Id };
  id?: Id;
  ids?: Id[];
  key?: string;
  record_id?: Id;
  sub_type?: string;
  file_path?: string;
  session_id?: string;
  client_id?: string;
  /** On this page's announcement of its own save's answer: the copy the save was sent over. */
  answerOver?: Record<string, unknown>;
}

// The pages announce under the entity name; listeners also take the record kind's spellings.
export const ACCEPTED_CHANGE_TYPES: Readonly<Record<RecordKind, readonly string[]>> = deepFreeze({
  BANK_PAYMENT: ["BankPayment", "BANK_PAYMENT"],
  BANK_RECEIPT: ["BankReceipt", "BANK_RECEIPT"],
  BANK_DEPOSIT: ["BankDailyDeposit", "BANK_DAILY_DEPOSIT", "BANK_DEPOSIT"],
});

export function isChangeOfKind(kind: RecordKind, detail: unknown): detail is DataChangedDetail {
  if (!detail || typeof detail !== "object") return false;
  const type = (detail as DataChangedDetail).type;
  return typeof type === "string" && (ACCEPTED_CHANGE_TYPES[kind] ?? []).includes(type);
}

// Ids arrive as text or numbers; 7 and "7" name the same record.
const idKey = (id: unknown): string | undefined =>
  (typeof id === "string" && id !== "") || (typeof id === "number" && Number.isFinite(id)) ? String(id) : undefined;

// Ids of one type compare as they are; only a text against a number is written out, so a list
// of numbered records is searched without writing each id as text.
const isId = (listed: unknown, id: unknown, key: string) => listed === id || (typeof listed !== typeof id && idKey(listed) === key);

export interface ListRecord {
  id?: Id | null;
}

export interface ApplyOptions<T> {
  // How an update's data replaces the listed record. By default the data is laid over the listed
  // record: an update may carry only the changed fields, and the others must not be lost.
  merge?: (listed: T, data: Record<string, unknown>) => T;
}

// Answers the list after the event; the same list object when the event changes nothing, so a
// state setter can skip a redraw.
export function applyDataChanged<T extends ListRecord>(
  list: readonly T[],
  kind: RecordKind,
  detail: unknown,
  options: ApplyOptions<T> = {},
): readonly T[] {
  if (!isChangeOfKind(kind, detail)) return list;
  const data = detail.data && typeof detail.data === "object" ? detail.data : undefined;
  switch (detail.action) {
    case "create": {
      const key = idKey(data?.id);
      if (!data || key === undefined || list.some((r) => isId(r.id, data.id, key))) return list;
      return [...list, data as unknown as T];
    }
    case "update": {
      const id = data?.id ?? detail.id;
      const key = idKey(id);
      if (!data || key === undefined) return list;
      const at = list.findIndex((r) => isId(r.id, id, key));
      if (at === -1) return list;
      const merged = options.merge ? options.merge(list[at], data) : ({ ...list[at], ...data, id: list[at].id } as T);
      // The same change heard twice (the row's own announcement and the server's echo) keeps
      // the list, so the table draws nothing again.
      if (sameRecord(list[at], merged)) return list;
      const next = list.slice();
      next[at] = merged;
      return next;
    }
    case "delete": {
      const key = idKey(detail.id ?? data?.id);
      return key === undefined ? list : without(list, new Set([key]));
    }
    case "batch_delete": {
      if (!Array.isArray(detail.ids)) return list;
      const keys = new Set(detail.ids.map(idKey).filter((k): k is string => k !== undefined));
      return keys.size === 0 ? list : without(list, keys);
    }
    default:
      return list;
  }
}

// Field by field; nested values (documents) by their JSON.
function sameRecord(a: object, b: object): boolean {
  if (a === b) return true;
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  for (const k of ka) {
    const x = ra[k];
    const y = rb[k];
    if (x === y) continue;
    if (!(k in rb) || x === null || y === null || typeof x !== "object" || typeof y !== "object" || JSON.stringify(x) !== JSON.stringify(y)) return false;
  }
  return true;
}

function without<T extends ListRecord>(list: readonly T[], keys: Set<string>): readonly T[] {
  const next = list.filter((r) => {
    const key = idKey(r.id);
    return key === undefined || !keys.has(key);
  });
  return next.length === list.length ? list : next;
}
