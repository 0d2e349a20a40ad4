import { describe, expect, it } from "vitest";

import {
  calendarDayOf,
  isIsoCalendarDate,
  isoDayOf,
  maskedDateText,
  typeMaskedDate,
  type MaskedDateTyping,
} from "@/lib/records/inline";

// Types the keys one by one at the end of the shown text, as a user does.
function typeKeys(format: string, keys: string): MaskedDateTyping[] {
  const steps: MaskedDateTyping[] = [];
  let text = "";
  for (const key of keys) {
    const typed = text + key;
    const step = typeMaskedDate(typed, typed.length, format);
    steps.push(step);
    text = step.text;
  }
  return steps;
}

describe("typing under the mask", () => {
  it("dd/MM/yy: 1,5,0,1,2,4 shows each step and gives the day only at the last digit", () => {
    const steps = typeKeys("dd/MM/yy", "150124");
    expect(steps.map((s) => s.text)).toEqual(["1", "15/", "15/0", "15/01/", "15/01/2", "15/01/24"]);
    expect(steps.map((s) => s.change)).toEqual([null, null, null, null, null, "2024-01-15"]);
    expect(steps.at(-1)).toMatchObject({ error: false, complete: true });
  });

  it.each([
    ["dd/MM/yy", "310224", "31/02/24"],
    ["dd/MM/yy", "001024", "00/10/24"],
    ["dd/MM/yy", "151324", "15/13/24"],
    ["dd/MM/yyyy", "29022023", "29/02/2023"],
  ])("%s: %s is no day: red look, nothing given", (format, keys, shown) => {
    const last = typeKeys(format, keys).at(-1)!;
    expect(last).toEqual({ text: shown, caret: shown.length, error: true, change: null, complete: false });
  });

  it.each([
    ["yyyy-MM-dd", "20240115", "2024-01-15", "2024-01-15"],
    ["dd/MM/yyyy", "15012024", "15/01/2024", "2024-01-15"],
    ["yy-MM-dd", "240115", "24-01-15", "2024-01-15"],
    ["dd-MM-yyyy", "29022024", "29-02-2024", "2024-02-29"],
    ["dd/MM/yy", "010151", "01/01/51", "1951-01-01"],
    ["dd/MM/yy", "010150", "01/01/50", "2050-01-01"],
    ["dd/MM/yy", "311299", "31/12/99", "1999-12-31"],
    ["dd/MM/yy", "010100", "01/01/00", "2000-01-01"],
  ])("%s: %s shows %s and gives %s", (format, keys, shown, iso) => {
    const last = typeKeys(format, keys).at(-1)!;
    expect(last).toEqual({ text: shown, caret: shown.length, error: false, change: iso, complete: true });
  });

  it("deleting every digit gives the empty text; a partial delete gives nothing and clears the red look", () => {
    expect(typeMaskedDate("", 0, "dd/MM/yy")).toMatchObject({ text: "", change: "", error: false, complete: false });
    expect(typeMaskedDate("/", 1, "dd/MM/yy")).toMatchObject({ text: "", change: "", error: false });
    expect(typeMaskedDate("31/02/2", 7, "dd/MM/yy")).toMatchObject({ text: "31/02/2", change: null, error: false });
  });

  it("drops all but digits and shows none beyond the last segment, without giving a day", () => {
    expect(typeMaskedDate("1a5.0x1", 7, "dd/MM/yy")).toMatchObject({ text: "15/01/", change: null });
    expect(typeMaskedDate("15/01/245", 9, "dd/MM/yy")).toMatchObject({ text: "15/01/24", change: null, error: false });
  });

  it.each([
    ["15/01/24", 1, 1],
    ["1501", 4, 6],
    ["1x5", 1, 1],
  ])("the caret in %j at %i goes to %i", (typed, caret, at) => {
    expect(typeMaskedDate(typed, caret, "dd/MM/yy").caret).toBe(at);
  });
});

describe("shown text of a value", () => {
  it.each([
    ["2024-01-15", "dd/MM/yy", "15/01/24"],
    ["2024-01-15", "dd/MM/yyyy", "15/01/2024"],
    ["2024-01-15", "yyyy-MM-dd", "2024-01-15"],
    ["2024-01-15", "yy/MM/dd", "24/01/15"],
    ["2024-02-31", "dd/MM/yy", "2024-02-31"],
    ["15/01/24", "dd/MM/yy", "15/01/24"],
    ["2024-01-15T00:00:00Z", "dd/MM/yy", "2024-01-15T00:00:00Z"],
    ["", "dd/MM/yy", ""],
  ])("%j under %s shows %j", (value, format, shown) => {
    expect(maskedDateText(value, format)).toBe(shown);
  });

  it("uses dd/MM/yy when no format is given", () => {
    expect(maskedDateText("2024-01-15")).toBe("15/01/24");
    expect(typeMaskedDate("150124", 6).change).toBe("2024-01-15");
  });
});

describe("calendar days", () => {
  it.each([
    ["2024-01-15", true],
    ["2024-02-29", true],
    ["2023-02-29", false],
    ["2024-13-01", false],
    ["2024-1-15", false],
    ["2024-01-15T00:00", false],
    [20240115, false],
  ])("isIsoCalendarDate(%j) = %s", (value, ok) => {
    expect(isIsoCalendarDate(value)).toBe(ok);
  });

  it.each(["2024-01-01", "2024-12-31", "2024-03-10", "2024-11-03", "2025-03-30"])(
    "%s goes to the calendar and back as the same local day",
    (iso) => {
      const day = calendarDayOf(iso)!;
      expect([day.getFullYear(), day.getMonth() + 1, day.getDate()]).toEqual(iso.split("-").map(Number));
      expect(isoDayOf(day)).toBe(iso);
    },
  );

  it("a chosen local day late in the evening is that day, not the UTC one", () => {
    expect(isoDayOf(new Date(2024, 0, 15, 23, 30))).toBe("2024-01-15");
    expect(isoDayOf(new Date(2024, 0, 15, 0, 15))).toBe("2024-01-15");
  });

  it.each(["", "2024-02-30", "15/01/24"])("%j selects no day", (value) => {
    expect(calendarDayOf(value)).toBeUndefined();
  });
});
