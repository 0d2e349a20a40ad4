// Which bookkeeping step a payment or receipt waits for, one alert per record, for administrators.
import { isValid, parseISO, startOfDay } from "date-fns";

import { memoByText } from "@/lib/text-memo";

export type RowAlertType = "pdc_entry" | "bank_entry" | "reconciliation" | "past_due";
export type RowAlertSeverity = "warning" | "info";

export interface RowAlert {
  type: RowAlertType;
  message: string;
  severity: RowAlertSeverity;
  recordId: string;
  table: "BankPayment" | "BankReceipt";
}

export type RowAlerts = Record<string, RowAlert>;

/** The records the alerts read; any field may be missing. */
export type AlertRecord = Record<string, unknown> & { id?: unknown };

/** Record flags read as set: "Yes" or "OK". */
export function isFlagSet(value: unknown): boolean {
  return value === "Yes" || value === "OK";
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})/;

// Calendar dates are local days; a time part (if any) does not move the day. The lists hold
// ISO text, read here without the general parser and once per distinct text: every record's
// dates are read on each load, and a year's records share a few hundred days. The days read are
// shared, so nothing here may change one.
function readDay(value: unknown): Date | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  return text === "" ? null : readDayText(text);
}

const readDayText = memoByText((text: string): Date | null => {
  const day = DAY.exec(text);
  if (!day) {
    const date = parseISO(text.slice(0, 10));
    return isValid(date) ? startOfDay(date) : null;
  }
  const [y, m, d] = [Number(day[1]), Number(day[2]) - 1, Number(day[3])];
  const date = new Date(2000, 0, 1);
  date.setFullYear(y, m, d);
  return date.getFullYear() === y && date.getMonth() === m && date.getDate() === d ? date : null;
});

const present = (value: unknown) => readDay(value) !== null;

/** "Chq# 000123" for a number, the text itself for anything else, "Cheque" without one. */
export function chequeLabel(chequeNo: unknown): string {
  const text = chequeNo === null || chequeNo === undefined ? "" : String(chequeNo).trim();
  if (text === "") return "Cheque";
  return Number.isFinite(Number(text)) ? `Chq# ${text}` : text;
}

const upper = (value: unknown) => (typeof value === "string" ? value.trim().toUpperCase() : "");

function paymentAlert(r: AlertRecord, today: Date): Omit<RowAlert, "recordId" | "table"> | null {
  const label = chequeLabel(r.chequeNo);
  const chequeDate = readDay(r.chequeDate);
  const pvDate = readDay(r.pvDate);
  const type = upper(r.paymentType);
  if (type === "CHEQUE" && chequeDate && pvDate && chequeDate > pvDate && !isFlagSet(r.pdcEntry)) {
    return { type: "pdc_entry", message: `PDC entry not made — ${label}`, severity: "warning" };
  }
  if (present(r.realizedDate) && !isFlagSet(r.bankEntry)) {
    return { type: "bank_entry", message: `Cheque realized — make bank entry, ${label}`, severity: "warning" };
  }
  if (isFlagSet(r.bankEntry) && !isFlagSet(r.bankReconciled)) {
    return { type: "reconciliation", message: `Bank entry done — reconcile in statement, ${label}`, severity: "info" };
  }
  if (type !== "TT" && chequeDate && !present(r.realizedDate) && chequeDate < today) {
    return { type: "past_due", message: `Cheque date passed — check statement, ${label}`, severity: "warning" };
  }
  return null;
}

function receiptAlert(r: AlertRecord, today: Date): Omit<RowAlert, "recordId" | "table"> | null {
  const chequeDate = readDay(r.chequeDate);
  if (chequeDate && !present(r.realizationDate) && chequeDate < today) {
    return { type: "past_due", message: `Cheque date passed — check statement, ${chequeLabel(r.chequeNo)}`, severity: "warning" };
  }
  return null;
}

function rowAlertOf(r: AlertRecord, payments: boolean, today: Date): RowAlert | null {
  const alert = payments ? paymentAlert(r, today) : receiptAlert(r, today);
  return alert && { ...alert, recordId: String(r.id), table: payments ? "BankPayment" : "BankReceipt" };
}

/** The alerts of a list: none unless the role is "ADMIN"; "payments" or any other (receipts). */
export function computeRowAlerts(records: readonly AlertRecord[], which: string, role: string | null | undefined, now: Date = new Date()): RowAlerts {
  return rowAlertsKeeper()(records, which, role, now);
}

// Past this many records changed in place, the alerts are gathered again rather than checked.
const FEW_CHANGED = 64;

const sameAlert = (a: RowAlert | null | undefined, b: RowAlert | null | undefined) =>
  a === b || (!!a && !!b && a.type === b.type && a.message === b.message && a.severity === b.severity && a.recordId === b.recordId && a.table === b.table);

// The alerts of a list as a map read on demand: a record's alert is worked out when its id is
// first looked up (the table looks up the few dozen rows it shows of thousands), and every one
// when the map is listed.
function alertsByDemand(records: readonly AlertRecord[], alertOf: (r: AlertRecord) => RowAlert | null): RowAlerts {
  let byId: Map<string, AlertRecord> | null = null;
  const lookUp = (key: string | symbol) => {
    if (typeof key !== "string") return undefined;
    if (!byId) {
      byId = new Map();
      for (const r of records) if (r.id !== null && r.id !== undefined) byId.set(String(r.id), r);
    }
    return byId.get(key);
  };
  const all = () => {
    const out: RowAlerts = {};
    for (const r of records) {
      if (r.id === null || r.id === undefined) continue;
      const alert = alertOf(r);
      if (alert) out[alert.recordId] = alert;
    }
    return out;
  };
  return new Proxy({} as RowAlerts, {
    get: (target, key) => {
      const r = lookUp(key);
      return r ? (alertOf(r) ?? undefined) : Reflect.get(target, key);
    },
    has: (target, key) => {
      const r = lookUp(key);
      return r ? alertOf(r) !== null : Reflect.has(target, key);
    },
    ownKeys: () => Object.keys(all()),
    getOwnPropertyDescriptor: (_target, key) => {
      const r = lookUp(key);
      const alert = r ? alertOf(r) : null;
      return alert ? { value: alert, writable: false, enumerable: true, configurable: true } : undefined;
    },
  });
}

/**
 * computeRowAlerts that keeps each record's alert while the record object, the list kind and the
 * day stay the same: a change to one record reads that record alone, and the other rows get the
 * very alerts they had. A change to a few records in place that alters none of their alerts
 * answers the alerts it answered before. The map answered is read on demand.
 */
export function rowAlertsKeeper(): typeof computeRowAlerts {
  let kept = new WeakMap<object, RowAlert | null>();
  let keptFor = "";
  let last: { records: readonly AlertRecord[]; out: RowAlerts } | null = null;
  const alertOf = (r: AlertRecord, payments: boolean, today: Date) => {
    let alert = kept.get(r);
    if (alert === undefined) kept.set(r, (alert = rowAlertOf(r, payments, today)));
    return alert;
  };
  // The alerts before still hold when the records changed in place keep their ids and alerts.
  const stillHold = (records: readonly AlertRecord[], payments: boolean, today: Date) => {
    if (!last || last.records.length !== records.length) return false;
    let changed = 0;
    for (let i = 0; i < records.length; i++) {
      const was = last.records[i];
      const now = records[i];
      if (was === now) continue;
      if (++changed > FEW_CHANGED || was.id !== now.id || was.id === null || was.id === undefined) return false;
      if (!sameAlert(alertOf(was, payments, today), alertOf(now, payments, today))) return false;
    }
    return true;
  };
  return (records, which, role, now = new Date()) => {
    if (role !== "ADMIN") {
      last = null;
      return {};
    }
    const today = startOfDay(now);
    const payments = which === "payments";
    const key = `${payments}|${today.getTime()}`;
    if (key !== keptFor) {
      kept = new WeakMap();
      keptFor = key;
      last = null;
    }
    if (stillHold(records, payments, today)) {
      last = { records, out: last!.out };
      return last.out;
    }
    last = { records, out: alertsByDemand(records, (r) => alertOf(r, payments, today)) };
    return last.out;
  };
}
