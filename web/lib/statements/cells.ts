// Reading one spreadsheet cell: dates (serial numbers and the bank's text forms) at midnight
// UTC, amounts, and the cell as text.
export type Cell = string | number | boolean | Date | null;

const DAY_MS = 86_400_000;
const SERIAL_EPOCH = Date.UTC(1899, 11, 31);
const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

// A day that exists, at midnight UTC; 31-Feb and the like are no date.
function utcDay(year: number, month: number, day: number): Date | null {
  if (!(year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)) return null;
  const d = new Date(Date.UTC(year, month - 1, day));
  d.setUTCFullYear(year);
  return d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day ? d : null;
}

// The 1900 date system counts a 29 February 1900 (day 60), so days after it are one behind.
function fromSerial(n: number): Date | null {
  if (!Number.isFinite(n)) return null;
  const days = Math.floor(n + 0.5);
  if (days < 1 || days > 80_000) return null;
  return new Date(SERIAL_EPOCH + (days > 60 ? days - 1 : days) * DAY_MS);
}

const DMY_MON = /^(\d{1,2})-([A-Za-z]{3})-(\d{4})$/;
const DMY_SLASH = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const ISO_INSTANT = /^(\d{4})-(\d{2})-(\d{2})T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})$/;
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function readTextDate(raw: string): Date | null {
  const t = raw.trim();
  if (t === "") return null;
  let m = DMY_MON.exec(t);
  if (m) {
    const month = MONTHS.indexOf(m[2].toLowerCase());
    return month < 0 ? null : utcDay(Number(m[3]), month + 1, Number(m[1]));
  }
  const plain = t.replace(/,/g, "");
  if (DECIMAL.test(plain)) return fromSerial(Number(plain));
  if ((m = DMY_SLASH.exec(t))) return utcDay(Number(m[3]), Number(m[2]), Number(m[1]));
  if ((m = ISO_DAY.exec(t))) return utcDay(Number(m[1]), Number(m[2]), Number(m[3]));
  if ((m = ISO_INSTANT.exec(t))) {
    if (!utcDay(Number(m[1]), Number(m[2]), Number(m[3]))) return null;
    const d = new Date(t);
    return Number.isNaN(d.getTime()) ? null : d;
  }
  return null;
}

/** The date a cell holds: serial numbers and text dates at midnight UTC; null when none. */
export function readStatementDate(v: unknown): Date | null {
  if (v === null || v === undefined) return null;
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? null : v;
  if (typeof v === "number") return fromSerial(v);
  if (typeof v === "string") return readTextDate(v);
  return null;
}

/** An amount cell as a number; null for empty, "-" and anything that is not a number. */
export function readStatementAmount(v: unknown): number | null {
  if (v === null || v === undefined) return null;
  if (typeof v === "number") return Number.isNaN(v) ? null : v;
  if (typeof v !== "string") return null;
  const t = v.trim().replace(/,/g, "");
  if (t === "" || t === "-" || !DECIMAL.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

export const cellText = (v: unknown): string => {
  if (v === null || v === undefined) return "";
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? "" : v.toISOString();
  return String(v);
};

