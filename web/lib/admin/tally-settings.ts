// The Tally card's editing rules: list boxes as comma-separated text, bank rows, number boxes,
// and the record sent back whole with the edited fields replaced.
import type { TallySettings } from "@/lib/server-api";

export interface BankRow {
  code: string;
  name: string;
}

export const RECON_WRITE_MODES = [
  { value: "off", label: "Off (checkbox only)" },
  { value: "bankersdate", label: "Write banker's date" },
  { value: "bankersdate_status", label: "Write banker's date + reconciled status" },
] as const;

export const TALLY_URL_MESSAGE = "Tally URL must be an http:// or https:// address with a port from 1 to 65535";
export const TIMEOUT_MESSAGE = "Request timeout must be a whole number of milliseconds from 1000 to 600000";
export const AMOUNT_MESSAGE = "Charge amounts must be 0 or more";

export function splitCommaList(text: string): string[] {
  return text
    .split(",")
    .map((s) => s.trim())
    .filter((s) => s !== "");
}

export const joinList = (list: unknown): string =>
  Array.isArray(list) ? list.filter((x) => typeof x === "string").join(", ") : "";

export function bankRowsOf(list: unknown): BankRow[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((b): b is Record<string, unknown> => b !== null && typeof b === "object")
    .map((b) => ({ code: typeof b.code === "string" ? b.code : "", name: typeof b.name === "string" ? b.name : "" }));
}

// Rows with both halves given, the code in capitals.
export function cleanBankRows(rows: BankRow[]): BankRow[] {
  return rows
    .map((r) => ({ code: r.code.trim().toUpperCase(), name: r.name.trim() }))
    .filter((r) => r.code !== "" && r.name !== "");
}

// A number box's edit: an empty box is 0, a finite number is taken, anything else keeps the old.
export function numberEdit(text: string, previous: number): number {
  if (text.trim() === "") return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : previous;
}

// Each edited field's label on the card.
export const TALLY_FIELD_LABELS: Readonly<Record<string, string>> = {
  enabled: "Enable posting flags on bank payments and receipts",
  baseUrl: "Tally URL",
  companyName: "Company name",
  bankLedger: "Bank ledger",
  pdcLedger: "PDC ledger",
  cashLedger: "Cash ledger",
  ttChargeLedger: "TT charge ledger",
  ttChargeAmount: "TT charge (AED)",
  salaryChargeLedger: "Salary charge ledger",
  salaryChargeAmount: "Salary charge (AED)",
  paymentGroups: "Payment ledger groups (comma separated)",
  receiptGroups: "Receipt ledger groups (comma separated)",
  extraLedgers: "Extra ledger names always offered",
  bankNames: "Bank short code → Tally bank name",
  reconWriteMode: "Reconciliation write mode",
  requestTimeoutMs: "Request timeout (ms)",
  emitBankAllocations: "Send bank/cheque allocation details with each voucher",
};

export interface TallyTexts {
  paymentGroups: string;
  receiptGroups: string;
  extraLedgers: string;
}

/** The settings as the card edits them: the three lists as their texts, the banks as rows. */
export interface TallyForm {
  [field: string]: unknown;
  paymentGroups: string;
  receiptGroups: string;
  extraLedgers: string;
  bankNames: BankRow[];
}

export const tallyFormOf = (s: TallySettings): TallyForm => ({
  ...s,
  paymentGroups: joinList(s.paymentGroups),
  receiptGroups: joinList(s.receiptGroups),
  extraLedgers: joinList(s.extraLedgers),
  bankNames: bankRowsOf(s.bankNames),
});

// An http(s) address whose port, when given, is 1-65535 (the URL parser refuses larger ones).
function validTallyUrl(text: unknown): boolean {
  if (typeof text !== "string") return false;
  try {
    const url = new URL(text.trim());
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "" && url.port !== "0";
  } catch {
    return false;
  }
}

/** The record a form sends, or the message of the first value that may not go. */
export const tallyFormToSave = (form: TallyForm) =>
  tallySettingsToSave(form as unknown as TallySettings, form, form.bankNames);

// The record to send, or the message of the first value that may not go.
export function tallySettingsToSave(
  received: TallySettings,
  texts: TallyTexts,
  rows: BankRow[],
): { settings: TallySettings } | { error: string } {
  const settings: TallySettings = {
    ...received,
    baseUrl: typeof received.baseUrl === "string" ? received.baseUrl.trim() : received.baseUrl,
    paymentGroups: splitCommaList(texts.paymentGroups),
    receiptGroups: splitCommaList(texts.receiptGroups),
    extraLedgers: splitCommaList(texts.extraLedgers),
    bankNames: cleanBankRows(rows),
  };
  // The address matters only while posting is on; with it off, any text may be kept for later.
  if (settings.enabled === true && !validTallyUrl(settings.baseUrl)) return { error: TALLY_URL_MESSAGE };
  for (const k of ["ttChargeAmount", "salaryChargeAmount"] as const) {
    const v = settings[k];
    if (v !== undefined && !(typeof v === "number" && Number.isFinite(v) && v >= 0)) return { error: AMOUNT_MESSAGE };
  }
  const t = settings.requestTimeoutMs;
  if (t !== undefined && !(Number.isInteger(t) && t >= 1000 && t <= 600000)) return { error: TIMEOUT_MESSAGE };
  return { settings };
}
