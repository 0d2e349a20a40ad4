// The accounts a file's texts name: a label ("Account Number", "A/C No", "IBAN" …) and the number
// after it, in the same text or the next cell. Every label in a text is tried; a remark about a
// payment ("Transfer to A/C No …") names no account.
// An account's label; its number follows in the same text or in the next cell.
export const ACCOUNT_LABEL = /\b(?:(?:account|a\/c|acct\.?)\s*(?:number|no\b\.?|#)?|iban)\s*:?\s*/i;
// A number, or one written in groups ("AE07 0331 2345 6789").
const ACCOUNT_NUMBER = /^[\w-]*\d[\w-]*(?: (?=[A-Z]*\d)[A-Z\d]{1,4}(?![\w-]))*/;

// Words before a label that make the text a remark about a payment, not the account's details
// ("Transfer to A/C No …").
const REMARK_BEFORE = /\b(?:to|from|into|via|by|towards?|transfer(?:red)?|trf|tfr|payment|paid|received|credited|debited|deposited|ref)\s*[.:-]?\s*$/i;
// An IBAN: country, check digits, then the bank's own number.
const IBAN = /^[A-Z]{2}\d{2}(?=\s*[A-Z\d])/i;

// Account numbers are the same account when their digits are ("101-2345678-901").
export const accountKey = (account: string) => account.replace(/\D/g, "") || account.toLowerCase();
// The number an IBAN holds: its digits past the country and the check digits.
const ibanNumber = (account: string) => (IBAN.test(account.trim()) ? account.trim().slice(4).replace(/\D/g, "") : null);
// One account only when the digits are the same, or one is the other's IBAN form (the IBAN ends in
// the other's number); a number that merely holds the other's digits is another account.
export const sameAccount = (a: string, b: string) => {
  const [x, y] = [accountKey(a), accountKey(b)];
  if (x === y) return true;
  const [ia, ib] = [ibanNumber(a), ibanNumber(b)];
  return (ia !== null && ib === null && y.length >= 6 && ia.endsWith(y)) || (ib !== null && ia === null && x.length >= 6 && ib.endsWith(x));
};

const LABELS = new RegExp(ACCOUNT_LABEL.source, "gi");
/** The account number a text gives after one of its labels (each is tried), or null. */
export function accountInText(text: string, next?: string): string | null {
  for (const m of text.matchAll(LABELS)) {
    if (REMARK_BEFORE.test(text.slice(0, m.index))) continue;
    const rest = text.slice(m.index + m[0].length).trim();
    const own = ACCOUNT_NUMBER.exec(rest);
    if (own) return own[0];
    // The number in the next cell, when nothing follows the label here.
    const after = next === undefined || rest !== "" ? null : ACCOUNT_NUMBER.exec(next.trim());
    if (after) return after[0];
  }
  return null;
}

export const accountInLines = (lines: readonly string[]): string | null =>
  lines.map((line) => accountInText(line)).findLast((a) => a !== null) ?? null;

/** The account a row's cells name: a label with its number in the same cell or the next filled one. */
export function accountInCells(cells: readonly string[]): string | null {
  // From the right, so that a row of many blank cells is read once.
  let found: string | null = null;
  let next: string | undefined;
  for (let c = cells.length - 1; c >= 0; c--) {
    if (cells[c].trim() === "") continue;
    found = accountInText(cells[c], next) ?? found;
    next = cells[c];
  }
  return found;
}
