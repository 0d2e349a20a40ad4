import { describe, expect, it } from "vitest";

import { numberText } from "@/lib/records/search/number-text";

// The search writes amounts by hand where it can: each must read exactly as Intl writes it.
const LOCALES = [undefined, "en-AE", "en-US", "en-US-u-va-posix", "de-DE", "de-CH", "fr-FR", "es-ES", "pl-PL", "en-IN", "ar-EG", "ar-AE"];
const SHAPES: Array<[string, number | undefined, number | undefined]> = [
  ["the locale's own decimals", undefined, undefined],
  ["two decimals", 2, 2],
];

const VALUES = [
  0, -0, 1, -1, 7.5, 12, 999, 1000, -1000, 1234, 9999.995, 12345.678, -12345.678, 100000, 1234567.891, -98765432.1,
  // Rounding reads the shortest text of the number, half away from zero.
  1.005, 1.015, 2.675, 8.345, 0.125, -0.125, 0.0005, 0.0004999, 999.9995, 99999.995, -0.001, -0.004, 0.1 + 0.2,
  // Past the plain forms.
  1e21, -1e21, 2.5e-7, 5e-324, Number.MAX_SAFE_INTEGER, 123456789012345680000,
];

// Amounts as the fixture's payments hold them, and cents over a wide span.
const SPREAD = Array.from({ length: 400 }, (_, i) => ((i * 104729) % 999983) / (i % 2 ? 10 : 100) - (i % 5 === 0 ? 5000 : 0));

describe("amounts written by hand", () => {
  for (const [shape, min, max] of SHAPES) {
    it.each(LOCALES.map((l) => [l ?? "the default locale", l] as const))(`${shape} in %s read as Intl writes them`, (_name, locale) => {
      const write = numberText(locale, min, max);
      const intl = new Intl.NumberFormat(locale, min === undefined ? undefined : { minimumFractionDigits: min, maximumFractionDigits: max });
      for (const n of [...VALUES, ...SPREAD]) expect(write(n), String(n)).toBe(intl.format(n));
    });
  }

  it.each([
    ["a negative that rounds to zero keeps its sign", -0.001, "-0.00"],
    ["a tie rounds up where toFixed rounds down", 1.005, "1.01"],
    ["a carry through every digit", 999999.995, "1,000,000.00"],
  ])("en-AE: %s", (_name, n, shown) => {
    expect(numberText("en-AE", 2, 2)(n)).toBe(shown);
  });
});
