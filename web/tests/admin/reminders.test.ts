import { describe, expect, it } from "vitest";

import {
  CHECK_WINDOW_MESSAGE,
  formFromConfig,
  logDetailsText,
  LOOKBACK_MESSAGE,
  newReminderForm,
  reminderChanges,
  reminderFormProblem,
  reminderRequest,
  scheduleText,
  testBody,
  toggled,
  withTable,
  withTargetType,
  type ReminderForm,
} from "@/lib/admin/reminders";
import type { ReminderConfig } from "@/lib/server-api";

const valid = (change: Partial<ReminderForm> = {}): ReminderForm => ({ ...newReminderForm(), name: "Deposits", message: "Enter deposits", ...change });

describe("reminder form checks, first failure wins", () => {
  it.each<[Partial<ReminderForm>, string | null]>([
    [{}, null],
    [{ name: "  ", message: "", triggerTime: "99:99" }, "Name is required"],
    [{ tableId: "" , triggerTime: "x" }, "Table is required"],
    [{ triggerTime: "99:99", message: "" }, "Trigger time must be HH:MM format"],
    [{ triggerTime: "24:00" }, "Trigger time must be HH:MM format"],
    [{ triggerTime: "9:30" }, "Trigger time must be HH:MM format"],
    [{ triggerTime: "23:59" }, null],
    [{ message: "   ", repeatPattern: "weekly" }, "Message is required"],
    [{ repeatPattern: "weekly" }, "Select at least one day for weekly pattern"],
    [{ repeatPattern: "weekly", repeatDays: ["mon"] }, null],
    [{ repeatPattern: "custom", customIntervalDays: "" }, "Custom interval must be at least 1 day"],
    [{ repeatPattern: "custom", customIntervalDays: "0" }, "Custom interval must be at least 1 day"],
    [{ repeatPattern: "custom", customIntervalDays: "1.5" }, "Custom interval must be at least 1 day"],
    [{ repeatPattern: "custom", customIntervalDays: "3" }, null],
    [{ conditionType: "INCOMPLETE_FIELD", targetType: "USERS" }, "Select at least one field to check for incomplete field condition"],
    [{ targetType: "USERS" }, "Select at least one recipient, or switch to table permission"],
    [{ targetType: "ROLES", targetIds: ["ADMIN"] }, null],
    [{ checkWindowMinutes: "1441" }, CHECK_WINDOW_MESSAGE],
    [{ checkWindowMinutes: "-5" }, CHECK_WINDOW_MESSAGE],
    [{ checkWindowMinutes: "0" }, null],
    [{ checkWindowMinutes: "" }, null],
    [{ conditionType: "INCOMPLETE_FIELD", fields: ["type"], lookbackDays: "-3" }, LOOKBACK_MESSAGE],
    [{ conditionType: "INCOMPLETE_FIELD", fields: ["type"], lookbackDays: "0" }, null],
  ])("%j gives %j", (change, problem) => {
    expect(reminderFormProblem(valid(change))).toBe(problem);
  });
});

describe("reminder requests", () => {
  it("defaults a blank or zero window to 60 and a zero look-back to 7, trims texts", () => {
    const r = reminderRequest(valid({ name: "  Deposits ", message: " Enter ", checkWindowMinutes: "0", conditionType: "INCOMPLETE_FIELD", fields: ["type"], lookbackDays: "0" }));
    expect(r).toEqual({
      name: "Deposits",
      tableId: "BankDailyDeposit",
      repeatPattern: "daily",
      triggerTime: "10:00",
      checkWindowMinutes: 60,
      conditionType: "INCOMPLETE_FIELD",
      conditionConfig: { dateField: "date", fields: ["type"], lookbackDays: 7 },
      message: "Enter",
      isActive: true,
      targetType: "PERMISSION",
      targetIds: [],
    });
    expect(reminderRequest(valid({ checkWindowMinutes: "" })).checkWindowMinutes).toBe(60);
  });

  it.each<[Partial<ReminderForm>, Record<string, unknown>]>([
    [{ repeatPattern: "daily", repeatDays: ["mon"], customIntervalDays: "4" }, { repeatDays: undefined, customIntervalDays: undefined }],
    [{ repeatPattern: "weekly", repeatDays: ["fri", "mon"] }, { repeatDays: ["fri", "mon"], customIntervalDays: undefined }],
    [{ repeatPattern: "custom", customIntervalDays: "4", repeatDays: ["mon"] }, { repeatDays: undefined, customIntervalDays: 4 }],
    [{ targetType: "PERMISSION", targetIds: [3] }, { targetIds: [] }],
    [{ conditionType: "NO_ENTRY_TODAY", fields: ["type"] }, { conditionConfig: { dateField: "date" } }],
  ])("%j sends %j", (change, expected) => {
    const r = reminderRequest(valid(change)) as Record<string, unknown>;
    for (const [k, v] of Object.entries(expected)) expect(r[k]).toEqual(v);
  });
});

describe("editor state", () => {
  const stored: ReminderConfig = {
    id: 4,
    name: "Old",
    tableId: "BankPayment",
    repeatPattern: "weekly",
    repeatDays: ["mon"],
    triggerTime: "08:00",
    checkWindowMinutes: 15,
    conditionType: "INCOMPLETE_FIELD",
    conditionConfig: { dateField: "pvDate", fields: ["narration"], lookbackDays: 3 },
    message: "m",
    isActive: false,
    targetType: "USERS",
    targetIds: [2],
  };

  it("opens a stored rule; a condition sent as text starts from the defaults", () => {
    expect(formFromConfig(stored)).toMatchObject({ customIntervalDays: "1", checkWindowMinutes: "15", dateField: "pvDate", fields: ["narration"], lookbackDays: "3", targetIds: [2] });
    const asText = formFromConfig({ ...stored, conditionConfig: '{"dateField":"chequeDate"}' as unknown as ReminderConfig["conditionConfig"] });
    expect(asText).toMatchObject({ dateField: "date", fields: [], lookbackDays: "7" });
  });

  it("another table takes its first date field and empties the fields; saving then needs a field", () => {
    const f = withTable(formFromConfig(stored), "BankReceipt");
    expect([f.dateField, f.fields]).toEqual(["chequeDate", []]);
    expect(reminderFormProblem(f)).toBe("Select at least one field to check for incomplete field condition");
  });

  it("another target type forgets recipients, the same keeps them", () => {
    const f = formFromConfig(stored);
    expect(withTargetType(f, "USERS").targetIds).toEqual([2]);
    expect(withTargetType(f, "ROLES").targetIds).toEqual([]);
  });

  it("toggles add at the end and remove when present", () => {
    expect(toggled(["mon", "wed"], "fri")).toEqual(["mon", "wed", "fri"]);
    expect(toggled(["mon", "wed"], "mon")).toEqual(["wed"]);
    expect(toggled<number | string>([2, 5], "5")).toEqual([2]);
  });
});

describe("texts", () => {
  it.each([
    ['{ "status" : "late",  "count": 2 }', '{"status":"late","count":2}'],
    ["not json {", "not json {"],
    [{ a: 1 }, '{"a":1}'],
    [undefined, null],
  ])("log details %j show %j", (details, text) => {
    expect(logDetailsText(details)).toBe(text);
  });

  it("schedule line", () => {
    expect(scheduleText({ repeatPattern: "weekly", repeatDays: ["mon", "thu"], conditionType: "INCOMPLETE_FIELD" })).toBe("Weekly (mon, thu) · Incomplete field");
    expect(scheduleText({ repeatPattern: "daily", conditionType: "NO_ENTRY_TODAY" })).toBe("Daily · No entries today");
  });

  it.each([
    [{ message: "Do it", details: { status: "late" } }, "Do it"],
    [{ message: null, details: { status: "late" } }, "late"],
    [{ message: "", details: { status: "" } }, "Condition violated"],
    [{}, "Condition violated"],
  ])("test notification body of %j is %j", (r, body) => {
    expect(testBody(r)).toBe(body);
  });
});

describe("an update sends only the stored fields of the changed editor fields", () => {
  const weekly = valid({ repeatPattern: "weekly", repeatDays: ["mon"], conditionType: "INCOMPLETE_FIELD", fields: ["type"], lookbackDays: "3" });
  it.each<[string, ReminderForm, Array<keyof ReminderForm>, Record<string, unknown>]>([
    ["the message alone", valid({ message: " New text " }), ["message"], { message: "New text" }],
    ["nothing changed", valid(), [], {}],
    ["a checked field goes with the whole condition", weekly, ["fields"], { conditionConfig: { dateField: "date", fields: ["type"], lookbackDays: 3 } }],
    ["a pattern goes with its days", weekly, ["repeatPattern"], { repeatPattern: "weekly", repeatDays: ["mon"] }],
    ["a daily pattern sends no days", valid(), ["repeatPattern"], { repeatPattern: "daily" }],
    ["a target type goes with its recipients", valid({ targetType: "ROLES", targetIds: ["ADMIN"] }), ["targetType"], { targetType: "ROLES", targetIds: ["ADMIN"] }],
    ["the active switch and the time", valid({ isActive: false, triggerTime: "18:45" }), ["isActive", "triggerTime"], { isActive: false, triggerTime: "18:45" }],
  ])("%s", (_name, form, changed, expected) => {
    expect(reminderChanges(form, changed)).toEqual(expected);
  });
});
