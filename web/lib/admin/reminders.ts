// The reminder editor's pure parts: the option tables, the form a rule opens as, its checks in
// the order the user meets them, and the request a valid form sends.
import type { Id, ReminderConfig, ReminderRequest } from "@/lib/server-api";

type Option = readonly [value: string, label: string];

export const REMINDER_TABLES: readonly Option[] = [
  ["BankPayment", "Bank Payments"],
  ["BankReceipt", "Bank Receipts"],
  ["BankDailyDeposit", "Bank Daily Deposits"],
];
export const REPEAT_PATTERNS: readonly Option[] = [
  ["daily", "Daily"],
  ["weekly", "Weekly"],
  ["monthly", "Monthly"],
  ["custom", "Custom Interval"],
];
export const CONDITIONS: readonly Option[] = [
  ["NO_ENTRY_TODAY", "No entries today"],
  ["INCOMPLETE_FIELD", "Incomplete field"],
];
export const ROLES: readonly Option[] = [
  ["ADMIN", "Admin"],
  ["USER", "User"],
];
export const WEEK_DAYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"] as const;
export const TARGET_TYPES: readonly (readonly [value: string, label: string, description: string])[] = [
  ["PERMISSION", "Anyone with table access", "Notifies every user who has a permission row for this reminder's table, plus all admins."],
  ["ROLES", "Specific roles", "Notifies every active user holding one of the selected roles."],
  ["USERS", "Specific users", "Notifies only the selected users."],
];

export const DATE_FIELDS: Record<string, readonly Option[]> = {
  BankPayment: [
    ["pvDate", "PV Date"],
    ["chequeDate", "Cheque Date"],
    ["realizedDate", "Realized Date"],
  ],
  BankReceipt: [
    ["chequeDate", "Cheque Date"],
    ["depDate", "Deposit Date"],
    ["realizationDate", "Realization Date"],
  ],
  BankDailyDeposit: [["date", "Date"]],
};

export const CHECK_FIELDS: Record<string, readonly Option[]> = {
  BankPayment: [
    ["pdcEntry", "PDC Entry"],
    ["bankEntry", "Bank Entry"],
    ["bankReconciled", "Bank Reconciled"],
    ["status", "Status"],
    ["narration", "Narration"],
    ["pvNo", "PV No."],
    ["chequeNo", "Cheque No."],
    ["description", "Description"],
    ["favoredTo", "Favored To"],
    ["realizedDate", "Realized Date"],
  ],
  BankReceipt: [
    ["status", "Status"],
    ["remarks", "Remarks"],
    ["narration", "Narration"],
    ["billNo", "Bill No."],
    ["party", "Party"],
    ["realizationDate", "Realization Date"],
    ["depDate", "Deposit Date"],
    ["chequeNo", "Cheque No."],
    ["favouredTo", "Favoured To"],
  ],
  BankDailyDeposit: [
    ["description", "Description"],
    ["type", "Type"],
    ["narration", "Narration"],
    ["salesCashDate", "Sales Cash Date"],
  ],
};

export const labelOf = (options: readonly (readonly string[])[], value: string): string => options.find((o) => o[0] === value)?.[1] ?? value;

/** The editor's state; numbers are held as the typed text. */
export type ReminderForm = {
  name: string;
  tableId: string;
  repeatPattern: string;
  repeatDays: string[];
  customIntervalDays: string;
  triggerTime: string;
  checkWindowMinutes: string;
  conditionType: string;
  dateField: string;
  fields: string[];
  lookbackDays: string;
  message: string;
  isActive: boolean;
  targetType: string;
  targetIds: Id[];
};

export const newReminderForm = (): ReminderForm => ({
  name: "",
  tableId: "BankDailyDeposit",
  repeatPattern: "daily",
  repeatDays: [],
  customIntervalDays: "1",
  triggerTime: "10:00",
  checkWindowMinutes: "60",
  conditionType: "NO_ENTRY_TODAY",
  dateField: "date",
  fields: [],
  lookbackDays: "7",
  message: "",
  isActive: true,
  targetType: "PERMISSION",
  targetIds: [],
});

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

/** A stored rule as the editor opens it; a condition that is not an object starts from the defaults. */
export function formFromConfig(c: ReminderConfig): ReminderForm {
  const cc: Record<string, unknown> = isObject(c.conditionConfig) ? c.conditionConfig : {};
  return {
    name: c.name,
    tableId: c.tableId,
    repeatPattern: c.repeatPattern,
    repeatDays: Array.isArray(c.repeatDays) ? [...c.repeatDays] : [],
    customIntervalDays: String(c.customIntervalDays || 1),
    triggerTime: c.triggerTime,
    checkWindowMinutes: String(c.checkWindowMinutes),
    conditionType: c.conditionType,
    dateField: typeof cc.dateField === "string" && cc.dateField ? cc.dateField : "date",
    fields: Array.isArray(cc.fields) ? cc.fields.map(String) : [],
    lookbackDays: String(typeof cc.lookbackDays === "number" && cc.lookbackDays ? cc.lookbackDays : 7),
    message: c.message,
    isActive: c.isActive,
    targetType: c.targetType || "PERMISSION",
    targetIds: Array.isArray(c.targetIds) ? [...c.targetIds] : [],
  };
}

/** Another table: its first date field, and no fields chosen. */
export const withTable = (f: ReminderForm, tableId: string): ReminderForm => ({ ...f, tableId, dateField: DATE_FIELDS[tableId]?.[0]?.[0] ?? "", fields: [] });

/** Another target type forgets the recipients; the same type keeps them. */
export const withTargetType = (f: ReminderForm, targetType: string): ReminderForm => (targetType === f.targetType ? f : { ...f, targetType, targetIds: [] });

/** Adds the value at the end, or takes it out when present. */
export function toggled<T>(list: readonly T[], value: T): T[] {
  return list.some((x) => String(x) === String(value)) ? list.filter((x) => String(x) !== String(value)) : [...list, value];
}

const wholeNumber = (text: string): number => {
  const t = text.trim();
  return /^[+-]?\d+$/.test(t) ? Number.parseInt(t, 10) : Number.NaN;
};

export const CHECK_WINDOW_MESSAGE = "Check window must be between 1 and 1440 minutes";
export const LOOKBACK_MESSAGE = "Lookback must be at least 1 day";

/** The first thing wrong with the form, as the user is told it, or null. */
export function reminderFormProblem(f: ReminderForm): string | null {
  if (f.name.trim() === "") return "Name is required";
  if (!f.tableId) return "Table is required";
  // A real time of day, not only its shape: "99:99" fires never.
  if (!/^([01]\d|2[0-3]):[0-5]\d$/.test(f.triggerTime)) return "Trigger time must be HH:MM format";
  if (f.message.trim() === "") return "Message is required";
  if (f.repeatPattern === "weekly" && f.repeatDays.length === 0) return "Select at least one day for weekly pattern";
  if (f.repeatPattern === "custom" && !(wholeNumber(f.customIntervalDays) >= 1)) return "Custom interval must be at least 1 day";
  if (f.conditionType === "INCOMPLETE_FIELD" && f.fields.length === 0) return "Select at least one field to check for incomplete field condition";
  if (f.targetType !== "PERMISSION" && f.targetIds.length === 0) return "Select at least one recipient, or switch to table permission";
  // Blank and 0 fall back to the defaults; anything else must be in range.
  const window = wholeNumber(f.checkWindowMinutes);
  if (f.checkWindowMinutes.trim() !== "" && window !== 0 && !(window >= 1 && window <= 1440)) return CHECK_WINDOW_MESSAGE;
  const lookback = wholeNumber(f.lookbackDays);
  if (f.conditionType === "INCOMPLETE_FIELD" && f.lookbackDays.trim() !== "" && lookback !== 0 && !(lookback >= 1)) return LOOKBACK_MESSAGE;
  return null;
}

const orDefault = (text: string, fallback: number): number => {
  const n = wholeNumber(text);
  return Number.isNaN(n) || n === 0 ? fallback : n;
};

/** The request of a checked form. */
export function reminderRequest(f: ReminderForm): ReminderRequest {
  const request: ReminderRequest = {
    name: f.name.trim(),
    tableId: f.tableId,
    repeatPattern: f.repeatPattern,
    triggerTime: f.triggerTime,
    checkWindowMinutes: orDefault(f.checkWindowMinutes, 60),
    conditionType: f.conditionType,
    conditionConfig:
      f.conditionType === "NO_ENTRY_TODAY" ? { dateField: f.dateField } : { dateField: f.dateField, fields: [...f.fields], lookbackDays: orDefault(f.lookbackDays, 7) },
    message: f.message.trim(),
    isActive: f.isActive,
    targetType: f.targetType,
    targetIds: f.targetType === "PERMISSION" ? [] : [...f.targetIds],
  };
  if (f.repeatPattern === "weekly") request.repeatDays = [...f.repeatDays];
  if (f.repeatPattern === "custom") request.customIntervalDays = wholeNumber(f.customIntervalDays);
  return request;
}

/** Whether a stored rule is the one a create sent: the same name, table, schedule, condition and message. */
export function sameRule(stored: ReminderConfig, sent: ReminderRequest): boolean {
  const keys = ["name", "tableId", "repeatPattern", "triggerTime", "conditionType", "message", "targetType"] as const;
  return keys.every((k) => stored[k] === sent[k]) && JSON.stringify(stored.conditionConfig ?? null) === JSON.stringify(sent.conditionConfig ?? null);
}

/** A log entry's details on one line: JSON text compacted, other text as it is. */
export function logDetailsText(details: unknown): string | null {
  if (details === undefined || details === null) return null;
  if (typeof details === "string") {
    try {
      return JSON.stringify(JSON.parse(details));
    } catch {
      return details;
    }
  }
  return JSON.stringify(details);
}

/** The schedule line of a rule's card: pattern, weekly days, condition. */
export function scheduleText(c: Pick<ReminderConfig, "repeatPattern" | "repeatDays" | "conditionType">): string {
  const pattern = c.repeatPattern ? c.repeatPattern[0].toUpperCase() + c.repeatPattern.slice(1) : "";
  const days = c.repeatPattern === "weekly" && Array.isArray(c.repeatDays) && c.repeatDays.length > 0 ? ` (${c.repeatDays.join(", ")})` : "";
  return `${pattern}${days} · ${labelOf(CONDITIONS, c.conditionType)}`;
}

export const testBody = (r: { message?: string | null; details?: { status?: string | null } | null }): string =>
  r.message || (r.details?.status ? String(r.details.status) : "") || "Condition violated";

/** How the editor's fields name themselves in the note about another administrator's change. */
export const REMINDER_FIELD_LABELS: Record<keyof ReminderForm, string> = {
  name: "Rule Name",
  tableId: "Target Table",
  repeatPattern: "Repeat Pattern",
  repeatDays: "Repeat Days",
  customIntervalDays: "Interval (days)",
  triggerTime: "Trigger Time",
  checkWindowMinutes: "Check Window (min)",
  conditionType: "Condition",
  dateField: "Date Field",
  fields: "Fields to Check",
  lookbackDays: "Lookback (days)",
  message: "Reminder Message",
  isActive: "Active",
  targetType: "Notify",
  targetIds: "Recipients",
};

// The rule's stored fields each editor field is sent in: a condition is stored as one object, and
// a pattern or target type carries its own list with it.
const REQUEST_KEYS: Record<keyof ReminderForm, readonly (keyof ReminderRequest)[]> = {
  name: ["name"],
  tableId: ["tableId"],
  repeatPattern: ["repeatPattern", "repeatDays", "customIntervalDays"],
  repeatDays: ["repeatDays"],
  customIntervalDays: ["customIntervalDays"],
  triggerTime: ["triggerTime"],
  checkWindowMinutes: ["checkWindowMinutes"],
  conditionType: ["conditionType", "conditionConfig"],
  dateField: ["conditionConfig"],
  fields: ["conditionConfig"],
  lookbackDays: ["conditionConfig"],
  message: ["message"],
  isActive: ["isActive"],
  targetType: ["targetType", "targetIds"],
  targetIds: ["targetIds"],
};

/** The part of a checked form's request that carries the changed fields: an update sends only these. */
export function reminderChanges(f: ReminderForm, changed: readonly (keyof ReminderForm)[]): ReminderRequest {
  const whole = reminderRequest(f);
  const out: ReminderRequest = {};
  for (const field of changed) {
    for (const key of REQUEST_KEYS[field] ?? []) if (whole[key] !== undefined) (out as Record<string, unknown>)[key] = whole[key];
  }
  return out;
}
