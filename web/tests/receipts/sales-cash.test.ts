import { afterEach, describe, expect, it, vi } from "vitest";

import { checkDeposit, depositRequest, depositValues } from "@/components/deposits/deposit-row-kind";
import { maxSalesCashDays, salesCashDatesText, salesCashDistanceIssue, typeSalesCashDates } from "@/lib/records/inline";

describe("sales cash days against the deposit date, in calendar days", () => {
  it.each([
    ["1 day after", "2025-03-10", "2025-03-11", "Sales cash date 11/03/2025 cannot be after the deposit date 10/03/2025"],
    ["the same day", "2025-03-10", "2025-03-10", null],
    ["5 days before", "2025-03-10", "2025-03-05", null],
    ["6 days before", "2025-03-10", "2025-03-04", "Sales cash date 04/03/2025 is 6 days before deposit date (max allowed: 5 days)"],
    // Across the spring clock change in New York (9 March 2025): still 6 calendar days.
    ["6 days before, over a clock change", "2025-03-12", "2025-03-06", "Sales cash date 06/03/2025 is 6 days before deposit date (max allowed: 5 days)"],
    ["only the first offending day", "2025-03-10", "2025-03-09,2025-03-12,2025-03-01", "Sales cash date 12/03/2025 cannot be after the deposit date 10/03/2025"],
    ["an unreadable part is skipped", "2025-03-10", "junk,2025-03-08", null],
  ])("%s", (_, deposit, sales, message) => {
    expect(salesCashDistanceIssue(deposit, sales, 5)?.message ?? null).toBe(message);
  });

  it.each([
    ["5", 5],
    ["7", 7],
    ["0", 5],
    ["x", 5],
    ["", 5],
    [null, 5],
    ["-3", 5],
    ["2.5", 5],
  ])("the setting %j allows %i days", (setting, days) => expect(maxSalesCashDays(setting)).toBe(days));
});

describe("the sales cash dates box", () => {
  it.each<[string, string, string | null, boolean]>([
    ["010325", "01/03/25", "2025-03-01", false],
    ["010325,020325", "01/03/25, 02/03/25", "2025-03-01,2025-03-02", false],
    ["010325,", "01/03/25, ", "2025-03-01", false],
    ["0103", "01/03/", null, false],
    ["010325,0203", "01/03/25, 02/03/", null, false],
    ["310225", "31/02/25", null, true],
    ["ab/cd", "", "", false],
    ["", "", "", false],
    ["010399", "01/03/99", "1999-03-01", false],
  ])("typing %j shows %j and gives %j", (typed, text, change, error) => {
    const t = typeSalesCashDates(typed, typed.length);
    expect([t.text, t.change, t.error]).toEqual([text, change, error]);
  });

  it("shows the stored days in the format and anything else as it is", () => {
    expect(salesCashDatesText("2025-03-01,2025-03-02")).toBe("01/03/25, 02/03/25");
    expect(salesCashDatesText("2025-03-01,soon", "dd-MM-yyyy")).toBe("01-03-2025, soon");
  });
});

describe("the deposits row", () => {
  const valid = { ...depositValues(), date: "2025-03-10", salesCashDate: "2025-03-08,2025-03-09", amount: 250 };
  it.each<[string, Record<string, unknown>, [string, string][]]>([
    ["a valid deposit", {}, []],
    ["no sales cash", { salesCashDate: "" }, [["salesCashDate", "Sales Cash Date is required"]]],
    ["text that is no day never passes", { salesCashDate: "01/03/2" }, [["salesCashDate", "Invalid date format - expected DD/MM/YY"]]],
    ["an amount of 0", { amount: 0 }, [["amount", "Amount must be greater than 0"]]],
    ["no date", { date: "" }, [["date", "Date is required"]]],
    ["a date in another year", { date: "2024-12-31", salesCashDate: "2024-12-30" }, [["date", "Date must be within the selected year 2025"]]],
  ])("%s", (_, change, issues) => {
    const got = checkDeposit({ ...valid, ...change }, { year: 2025, dateStatus: {} }, 5).map((i) => [i.field, i.message]);
    expect(got).toEqual(issues);
  });

  // An hour at which the zone's date is not UTC's: east of UTC already the next day, west still
  // the day before.
  const CLOCKS: Record<string, [string, string]> = {
    "Asia/Dubai": ["2025-03-10T21:30:00Z", "2025-03-11"],
    "America/New_York": ["2025-03-11T02:30:00Z", "2025-03-10"],
  };
  afterEach(() => vi.useRealTimers());

  it("opens a new row on today's local date and never sends type, bank or payment type", () => {
    const [now, today] = CLOCKS[process.env.TZ ?? ""];
    vi.useFakeTimers({ toFake: ["Date"], now: new Date(now) });
    expect(depositValues().date).toBe(today);
    const request = depositRequest({ ...valid, type: "X", bank: "ENBD", paymentType: "CASH" }, { year: 2025 });
    expect(request).toMatchObject({ date: "2025-03-10T00:00:00.000Z", salesCashDate: "2025-03-08,2025-03-09", amount: 250, year: 2025 });
    expect(Object.keys(request)).not.toEqual(expect.arrayContaining(["type"]));
    for (const k of ["type", "bank", "paymentType"]) expect(request).not.toHaveProperty(k);
  });
});
