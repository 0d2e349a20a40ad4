import { describe, expect, it } from "vitest";

import { isDateFormat, parseSalesCashDays } from "@/lib/admin/general-settings";
import { addressToSave } from "@/lib/admin/server-address";
import {
  AMOUNT_MESSAGE,
  bankRowsOf,
  cleanBankRows,
  joinList,
  numberEdit,
  splitCommaList,
  TALLY_URL_MESSAGE,
  tallySettingsToSave,
  TIMEOUT_MESSAGE,
} from "@/lib/admin/tally-settings";
import type { TallySettings } from "@/lib/api/types/tally";

describe("sales-cash days", () => {
  it.each([
    ["5", 5],
    ["12abc", 12],
    ["1", 1],
    ["365", 365],
    [" 30", 30],
    ["0", null],
    ["366", null],
    ["", null],
    ["abc", null],
    ["-3", null],
    ["1e3", 1],
  ])("%j gives %j", (text, days) => {
    expect(parseSalesCashDays(text)).toBe(days);
  });

  it.each([
    ["dd/MM/yy", true],
    ["yyyy-MM-dd", true],
    ["MM/dd/yyyy", false],
    ["", false],
  ])("date format %j is known: %j", (value, known) => {
    expect(isDateFormat(value)).toBe(known);
  });
});

describe("Tally card texts", () => {
  it.each([
    ["Sundry Creditors, Indirect Expenses", ["Sundry Creditors", "Indirect Expenses"]],
    [" a ,, b ,", ["a", "b"]],
    ["", []],
    [" , ", []],
  ])("splitCommaList(%j)", (text, list) => {
    expect(splitCommaList(text)).toEqual(list);
  });

  it.each([
    [["a", "b"], "a, b"],
    [undefined, ""],
    ["a,b", ""],
    [["a", 3, "b"], "a, b"],
  ])("joinList(%j)", (list, text) => {
    expect(joinList(list)).toBe(text);
  });

  it.each([
    ["", 12, 0],
    ["  ", 12, 0],
    ["25.5", 12, 25.5],
    ["abc", 12, 12],
    ["1e2", 12, 100],
    ["Infinity", 12, 12],
  ])("number box %j over %j gives %j", (text, previous, next) => {
    expect(numberEdit(text, previous)).toBe(next);
  });

  it("bank rows: both halves needed, codes in capitals, everything trimmed", () => {
    expect(
      cleanBankRows([
        { code: " cbd ", name: " Commercial Bank of Dubai " },
        { code: "ENBD", name: "" },
        { code: "", name: "Orphan" },
      ]),
    ).toEqual([{ code: "CBD", name: "Commercial Bank of Dubai" }]);
    expect(bankRowsOf([{ code: "A", name: "B" }, null, { code: 3 }])).toEqual([
      { code: "A", name: "B" },
      { code: "", name: "" },
    ]);
  });
});

describe("tallySettingsToSave", () => {
  const received: TallySettings = {
    enabled: true,
    baseUrl: "http://127.0.0.1:9000",
    companyName: "Velk Trading",
    ttChargeAmount: 10.5,
    salaryChargeAmount: 0,
    requestTimeoutMs: 15000,
    futureField: "kept",
  };
  const texts = { paymentGroups: "Sundry Creditors, ", receiptGroups: "Sundry Debtors", extraLedgers: "" };

  it("keeps unknown fields and replaces the lists and bank rows", () => {
    const out = tallySettingsToSave(received, texts, [{ code: "cbd", name: "CBD Bank" }, { code: "X", name: "" }]);
    expect(out).toEqual({
      settings: {
        ...received,
        paymentGroups: ["Sundry Creditors"],
        receiptGroups: ["Sundry Debtors"],
        extraLedgers: [],
        bankNames: [{ code: "CBD", name: "CBD Bank" }],
      },
    });
  });

  it.each([
    ["a port of 70000", { baseUrl: "http://127.0.0.1:70000" }, TALLY_URL_MESSAGE],
    ["no scheme", { baseUrl: "127.0.0.1:9000" }, TALLY_URL_MESSAGE],
    ["another scheme", { baseUrl: "ftp://tally:9000" }, TALLY_URL_MESSAGE],
    ["port 0", { baseUrl: "http://tally:0" }, TALLY_URL_MESSAGE],
    ["empty", { baseUrl: "" }, TALLY_URL_MESSAGE],
    ["a negative charge", { ttChargeAmount: -1 }, AMOUNT_MESSAGE],
    ["a time-out of 0", { requestTimeoutMs: 0 }, TIMEOUT_MESSAGE],
    ["a fractional time-out", { requestTimeoutMs: 1500.5 }, TIMEOUT_MESSAGE],
    ["a time-out over ten minutes", { requestTimeoutMs: 600001 }, TIMEOUT_MESSAGE],
  ])("refuses %s", (_name, change, message) => {
    expect(tallySettingsToSave({ ...received, ...change }, texts, [])).toEqual({ error: message });
  });

  it.each([
    ["port 65535", "http://127.0.0.1:65535", true],
    ["no port", "https://tally.example.lan", true],
    ["blanks around", "  http://127.0.0.1:9000 ", true],
    ["no address while posting is off", "", false],
    ["no scheme while posting is off", "127.0.0.1:9000", false],
  ])("takes %s", (_name, baseUrl, enabled) => {
    expect("settings" in tallySettingsToSave({ ...received, enabled, baseUrl }, texts, [])).toBe(true);
  });
});

describe("the server page's saved address", () => {
  it.each([
    ["10.0.0.5:2577", "ws://10.0.0.5:2577/ws"],
    ["HTTPS://velk.example.lan/", "wss://velk.example.lan/ws"],
    ["Http://velk.example.lan:2577", "ws://velk.example.lan:2577/ws"],
    ["wss://velk.example.lan/ws", "wss://velk.example.lan/ws"],
    ["  ws://10.0.0.5:2577  ", "ws://10.0.0.5:2577/ws"],
    ["", null],
    ["   ", null],
  ])("%j is saved as %j", (box, saved) => {
    expect(addressToSave(box)).toBe(saved);
  });
});
