// A number shown with a locale's grouping and a span of decimals, written by hand when the
// locale's form is plain (Latin digits, groups of three, a leading minus), as Intl would write it.
// An Intl format call is dear in some engines, and a search text formats every amount of a table.

/** Writes a number as `new Intl.NumberFormat(locale, { minimumFractionDigits, maximumFractionDigits })` does. */
export type NumberText = (n: number) => string;

interface Shape {
  minus: string;
  /** Null where the locale writes no groups (as the POSIX locale does). */
  group: string | null;
  decimal: string;
  minFraction: number;
  maxFraction: number;
}

// Adds one to a string of digits.
function carry(digits: string): string {
  let i = digits.length - 1;
  while (i >= 0 && digits[i] === "9") i--;
  return i < 0 ? "1" + "0".repeat(digits.length) : digits.slice(0, i) + String.fromCharCode(digits.charCodeAt(i) + 1) + "0".repeat(digits.length - 1 - i);
}

function grouped(digits: string, group: string | null): string {
  if (group === null) return digits;
  const head = digits.length % 3 || 3;
  let out = digits.slice(0, head);
  for (let i = head; i < digits.length; i += 3) out += group + digits.slice(i, i + 3);
  return out;
}

// Intl rounds the shortest text that reads back as the number (String's), half away from zero:
// 1.005 shows as 1.01, where toFixed reads the binary value just below and shows 1.00.
function byHand(n: number, shape: Shape): string | null {
  // A negative number stays signed when it rounds to zero, as -0 does.
  const negative = n < 0 || (n === 0 && 1 / n < 0);
  const abs = negative ? -n : n;
  // String writes these with an exponent.
  if (abs >= 1e21 || (abs < 1e-6 && abs !== 0)) return null;
  const text = String(abs);
  const dot = text.indexOf(".");
  let whole = dot === -1 ? text : text.slice(0, dot);
  let fraction = dot === -1 ? "" : text.slice(dot + 1);
  if (fraction.length > shape.maxFraction) {
    const up = fraction.charCodeAt(shape.maxFraction) >= 53; // "5"
    fraction = fraction.slice(0, shape.maxFraction);
    if (up) {
      const next = carry(whole + fraction);
      whole = next.slice(0, next.length - fraction.length);
      fraction = next.slice(next.length - fraction.length);
    }
  }
  if (fraction.length < shape.minFraction) fraction = fraction.padEnd(shape.minFraction, "0");
  else {
    let end = fraction.length;
    while (end > shape.minFraction && fraction.charCodeAt(end - 1) === 48) end--; // "0"
    if (end < fraction.length) fraction = fraction.slice(0, end);
  }
  const digits = whole.length > 3 ? grouped(whole, shape.group) : whole;
  const shown = fraction === "" ? digits : digits + shape.decimal + fraction;
  return negative ? shape.minus + shown : shown;
}

// Numbers whose forms show the locale's habits: a lone group (some locales group only from five
// digits), rounding up through every digit, a negative zero, long fractions.
const PROBES = [0, -0, 7, 1234, -1234.5, 12345.675, 999.9999, -0.0004, 1234567.891, 0.1 + 0.2, 1.005, 98765432.1];

function shapeOf(format: Intl.NumberFormat): Shape | null {
  const parts = format.formatToParts(-1234567.891);
  const of = (type: string) => parts.filter((p) => p.type === type).map((p) => p.value);
  const integers = of("integer");
  const groups = new Set(of("group"));
  const options = format.resolvedOptions();
  if (parts[0]?.type !== "minusSign" || groups.size > 1 || integers.join("") !== "1234567") return null;
  if (groups.size === 1 && integers.some((d, i) => d.length !== (i === 0 ? 1 : 3))) return null;
  return {
    minus: parts[0].value,
    group: groups.size === 1 ? [...groups][0] : null,
    decimal: of("decimal")[0] ?? ".",
    minFraction: options.minimumFractionDigits ?? 0,
    maxFraction: options.maximumFractionDigits ?? 3,
  };
}

/** The writer of Intl's form of a number in `locale` with the given decimals: by hand when it writes the same. */
export function numberText(locale: string | undefined, minFraction?: number, maxFraction?: number): NumberText {
  const format = new Intl.NumberFormat(locale, minFraction === undefined ? undefined : { minimumFractionDigits: minFraction, maximumFractionDigits: maxFraction });
  const intl: NumberText = (n) => format.format(n);
  const shape = shapeOf(format);
  if (shape === null || PROBES.some((n) => byHand(n, shape) !== format.format(n))) return intl;
  return (n) => byHand(n, shape) ?? format.format(n);
}
