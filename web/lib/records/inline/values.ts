// How typed row values are cleaned: cheque and voucher numbers are digits, a cheque number is
// six digits with leading zeros, an amount is a number.

export const CHEQUE_DIGITS = 6;

export function digitsOnly(typed: string): string {
  return typed.replace(/\D/g, "");
}

// What the cheque box keeps of what is typed.
export function typedChequeNo(typed: string): string {
  return digitsOnly(typed).slice(0, CHEQUE_DIGITS);
}

// An all-digit cheque number padded to six; anything else (empty, foreign text) as it is.
export function padChequeNo(value: unknown): string {
  if (value === null || value === undefined) return "";
  const text = String(value);
  return /^\d+$/.test(text) ? text.padStart(CHEQUE_DIGITS, "0") : text;
}

// A number box's text as a number; blank or unreadable text is 0.
export function typedAmount(typed: unknown): number {
  if (typeof typed === "number") return Number.isFinite(typed) ? typed : 0;
  if (typeof typed !== "string") return 0;
  const text = typed.trim();
  if (text === "") return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

// The value a uniqueness check asks about, or null when the field is empty: an empty cheque or
// voucher number is never a duplicate of another empty one.
export function uniquenessValue(field: string, value: unknown): string | null {
  const text = field === "chequeNo" ? padChequeNo(value) : value === null || value === undefined ? "" : String(value);
  return text.trim() === "" ? null : text;
}
