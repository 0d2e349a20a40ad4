// The dashboard's lists of the working year, its figures, and how a DATA_CHANGED event changes
// the lists: a pushed create of another year stays out, an attachment joins its record once.
import { readRecordDate, toAttachmentRefs } from "@/lib/documents";

export type DashRecord = Record<string, unknown> & { id?: unknown };

export interface DashboardLists {
  payments: DashRecord[];
  receipts: DashRecord[];
  deposits: DashRecord[];
}

export type ListName = keyof DashboardLists;

// What is no longer pending: realised or OK, and also completed (ticking BANK RECO sets it) or
// cancelled, which need nothing more either.
const SETTLED = new Set(["REALIZED", "OK", "COMPLETED", "CANCELLED"]);

const amountOf = (r: DashRecord): number => {
  const v = r.amount;
  if (v === undefined || v === null || v === "") return 0;
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

export function dashboardFigures(lists: DashboardLists) {
  const pending = [...lists.payments, ...lists.receipts].filter((r) => !SETTLED.has(typeof r.status === "string" ? r.status : "")).length;
  return {
    totalPayments: lists.payments.reduce((s, r) => s + amountOf(r), 0),
    totalReceipts: lists.receipts.reduce((s, r) => s + amountOf(r), 0),
    pending,
  };
}

export function listOfChangeType(type: unknown): ListName | null {
  switch (type) {
    case "BankPayment":
    case "BANK_PAYMENT":
      return "payments";
    case "BankReceipt":
    case "BANK_RECEIPT":
      return "receipts";
    case "BankDailyDeposit":
    case "BANK_DEPOSIT":
    case "BANK_DAILY_DEPOSIT":
      return "deposits";
    default:
      return null;
  }
}

// Each list's own date fields, in the order they decide a record's year: a receipt belongs to the
// year it was deposited in, whatever its cheque's date.
const DATE_FIELDS: Readonly<Record<ListName, readonly string[]>> = {
  payments: ["pvDate", "date"],
  receipts: ["depDate", "date"],
  deposits: ["date"],
};

// The year a record belongs to: its `year` when it carries one, else that of the first of the
// kind's date fields that reads as a date; null when nothing tells.
export function recordYear(r: DashRecord, list: ListName): number | null {
  const y = typeof r.year === "number" ? r.year : typeof r.year === "string" && /^\d{4}$/.test(r.year) ? Number(r.year) : null;
  if (y !== null) return y;
  for (const f of DATE_FIELDS[list]) {
    const v = r[f];
    if (typeof v !== "string" || v === "") continue;
    const d = readRecordDate(v);
    if (d) return d.getFullYear();
  }
  return null;
}

const key = (v: unknown): string | null => (typeof v === "string" && v !== "") || (typeof v === "number" && Number.isFinite(v)) ? String(v) : null;
const obj = (v: unknown): Record<string, unknown> | null => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

// The list after the event; the same list when nothing changes.
export function applyChange(list: DashRecord[], detail: Record<string, unknown>, year: number, name: ListName): DashRecord[] {
  const data = obj(detail.data);
  const action = detail.action;
  if (action === "create" && data) {
    const id = key(data.id);
    if (id === null || recordYear(data, name) !== year || list.some((r) => key(r.id) === id)) return list;
    return [...list, structuredClone(data)];
  }
  if (action === "update" || (data && detail.id !== undefined)) {
    if (!data) return list;
    const id = key(detail.id) ?? key(data.id);
    const at = list.findIndex((r) => key(r.id) === id);
    if (id === null || at === -1) return list;
    const next = list.slice();
    next[at] = { ...list[at], ...structuredClone(data), id: list[at].id };
    return next;
  }
  if (action === "attachment_uploaded") {
    const id = key(detail.record_id);
    const path = detail.file_path;
    const type = detail.sub_type;
    if (id === null || typeof path !== "string" || path === "" || typeof type !== "string" || type === "") return list;
    const at = list.findIndex((r) => key(r.id) === id);
    if (at === -1) return list;
    const docs = Array.isArray(list[at].documents) ? (list[at].documents as unknown[]) : [];
    if (toAttachmentRefs(docs).some((d) => d.path === path)) return list;
    const next = list.slice();
    next[at] = { ...list[at], documents: [...docs, { path, type }] };
    return next;
  }
  if (action === "delete") {
    const id = key(detail.id);
    return id === null ? list : list.filter((r) => key(r.id) !== id);
  }
  if (action === "batch_delete" && Array.isArray(detail.ids)) {
    const ids = new Set(detail.ids.map(key).filter((k) => k !== null));
    const next = list.filter((r) => !ids.has(key(r.id) ?? ""));
    return next.length === list.length ? list : next;
  }
  return list;
}

export function applyDashboardChange(lists: DashboardLists, detail: unknown, year: number): DashboardLists {
  const d = obj(detail);
  const name = d ? listOfChangeType(d.type) : null;
  if (name === null) return lists;
  const next = applyListChange(name, lists[name], detail, year);
  return next === lists[name] ? lists : { ...lists, [name]: next };
}

/** One of the lists after a change; the same list when the change is not of it. */
export function applyListChange(name: ListName, list: DashRecord[], detail: unknown, year: number): DashRecord[] {
  const d = obj(detail);
  return d && listOfChangeType(d.type) === name ? applyChange(list, d, year, name) : list;
}
