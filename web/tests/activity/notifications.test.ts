import { afterEach, describe, expect, it, vi } from "vitest";

import { actionItemLabel, actionItemRecordId, actionItemRoute, canUserSeeTable, tableIdOf } from "@/lib/inbox/rules";
import { sendOsNotification, summarizeNotifications } from "@/lib/notifications/os";
import { createNotifier, handlePush, type NotifyOutputs } from "@/lib/notifications/pushes";
import type { User } from "@/lib/server-api";

const n = (i: number) => ({ title: `T${i}`, body: `B${i}` });

describe("summarizeNotifications", () => {
  it.each([
    ["one stays as it is", [n(1)], { title: "T1", body: "B1" }],
    ["two end with the panel hint", [n(1), n(2)], { title: "2 items need action", body: "B1 · B2 — open the notifications panel" }],
    ["five name the first two and the other three", [1, 2, 3, 4, 5].map(n), { title: "5 items need action", body: "B1 · B2 · and 3 more — open the notifications panel" }],
  ])("%s", (_name, list, want) => {
    expect(summarizeNotifications(list)).toEqual(want);
  });
});

const admin: User = { id: 1, name: "A", role: "ADMIN" };
const payer: User = { id: 2, name: "P", role: "USER", permissions: [{ tableId: "bank-payments", allowedColumns: [] }] };
const bare: User = { id: 3, name: "C", role: "USER", permissions: null };

describe("rules over items and tables", () => {
  it.each([
    ["no user", null, "BankPayment", false],
    ["an administrator", admin, "BankReceipt", true],
    ["a user with the table by entity name", payer, "BankPayment", true],
    ["a user with the table by table id", payer, "bank-payments", true],
    ["a user without the table", payer, "BankReceipt", false],
    ["a user without permissions", bare, "BankPayment", false],
  ])("canUserSeeTable: %s", (_name, user, table, want) => {
    expect(canUserSeeTable(user, table)).toBe(want);
  });

  it.each([
    ["an entity name", { table: "BankPayment", recordId: 7 }, "/bank-payments", "7"],
    ["a table id", { tableId: "bank-daily-deposits", recordId: "u-1" }, "/bank-daily-deposits", "u-1"],
    ["table before tableId", { table: "BankReceipt", tableId: "bank-payments" }, "/bank-receipts", null],
    ["no table", { recordId: 3 }, null, "3"],
    ["an unknown table", { table: "users" }, null, null],
    ["a path from outside", { table: "//evil.example/x" }, null, null],
    ["a route-like text", { tableId: "../admin/users" }, null, null],
    ["an inherited name", { table: "constructor" }, null, null],
  ])("an item naming %s", (_name, payload, route, recordId) => {
    const it = { payload: JSON.stringify(payload) };
    expect(actionItemRoute(it)).toBe(route);
    expect(actionItemRecordId(it)).toBe(recordId);
  });

  it.each([["", null], ["{not json", null], ["[1,2]", null], [null, null]])("an unreadable payload %j opens nothing", (payload, want) => {
    expect(actionItemRoute({ payload })).toBe(want);
    expect(actionItemRecordId({ payload })).toBe(want);
  });

  it("labels and table ids", () => {
    expect(["PAYMENT_ACTION_NEEDED", "REMINDER_TRIGGERED", "OTHER"].map(actionItemLabel)).toEqual(["Action needed", "Reminder", "Notification"]);
    expect(tableIdOf("BankDailyDeposit")).toBe("bank-daily-deposits");
    expect(tableIdOf("bank-payments")).toBe("bank-payments");
  });
});

function outputs() {
  const out = { os: vi.fn(), toast: vi.fn(), refreshInbox: vi.fn() } satisfies NotifyOutputs;
  return { out, notifier: createNotifier(out) };
}

describe("pushes", () => {
  it("the same NOTIFICATION twice notifies once but refreshes the inbox both times; an empty key notifies each time", () => {
    const { out, notifier } = outputs();
    for (let i = 0; i < 2; i++) handlePush("NOTIFICATION", { title: "T", body: "B", dedupKey: "k" }, admin, notifier, out);
    expect(out.os).toHaveBeenCalledTimes(1);
    expect(out.toast).toHaveBeenCalledWith("B", "T");
    expect(out.refreshInbox).toHaveBeenCalledTimes(2);
    for (let i = 0; i < 2; i++) handlePush("NOTIFICATION", { title: "U", body: "B" }, admin, notifier, out);
    expect(out.os).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["a receipt alert to a user without receipts", payer, "BankReceipt", 0],
    ["a receipt alert to an administrator", admin, "BankReceipt", 1],
    ["a payment alert to a user with payments", payer, "BankPayment", 1],
    ["any alert before the user is known", undefined, "BankReceipt", 1],
    ["any alert to a signed-out window", null, "BankPayment", 0],
  ])("%s", (_name, user, table, shown) => {
    const { out, notifier } = outputs();
    handlePush("PAYMENT_ACTION_NEEDED", { alerts: [{ table, alertType: "OVERDUE", recordId: 4, message: "Pay it" }] }, user as User | null | undefined, notifier, out);
    expect(out.os).toHaveBeenCalledTimes(shown);
    if (shown) expect(out.os).toHaveBeenCalledWith("Payment Action Needed", "Pay it");
    expect(out.toast).not.toHaveBeenCalled();
  });

  it.each([
    ["without a table, to a user without permissions", bare, {}, 1],
    ["of a table the user does not see", payer, { tableId: "bank-receipts" }, 0],
    ["of a table the user sees", payer, { tableId: "bank-payments" }, 1],
    ["to a signed-out window", null, {}, 0],
  ])("a reminder %s", (_name, user, extra, shown) => {
    const { out, notifier } = outputs();
    handlePush("REMINDER_TRIGGERED", { ...extra }, user as User | null, notifier, out);
    expect(out.os).toHaveBeenCalledTimes(shown);
    if (shown) expect(out.toast).toHaveBeenCalledWith("A reminder condition has been triggered", "Reminder");
  });

  it("a storm of a thousand pushes of one key toasts once", () => {
    const { out, notifier } = outputs();
    for (let i = 0; i < 1000; i++) handlePush("NOTIFICATION", { title: "Storm", body: "x", dedupKey: "storm" }, admin, notifier, out);
    expect(out.toast).toHaveBeenCalledTimes(1);
  });

  it("malformed pushes are ignored", () => {
    const { out, notifier } = outputs();
    for (const [event, detail] of [["NOTIFICATION", null], ["NOTIFICATION", { body: "no title" }], ["PAYMENT_ACTION_NEEDED", { alerts: "x" }], ["PAYMENT_ACTION_NEEDED", { alerts: [null, 5] }]] as const) {
      expect(() => handlePush(event, detail, admin, notifier, out)).not.toThrow();
    }
    expect(out.toast).not.toHaveBeenCalled();
  });
});

describe("sendOsNotification", () => {
  afterEach(() => {
    delete (window as { __VELK__?: unknown }).__VELK__;
    vi.unstubAllGlobals();
  });

  function setUp(permission: NotificationPermission, requested: NotificationPermission, notify: () => Promise<unknown> = async () => null) {
    const calls: Array<[string, unknown]> = [];
    (window as unknown as { __VELK__: unknown }).__VELK__ = {
      invoke: (cmd: string, args: unknown) => {
        calls.push([cmd, args]);
        if (cmd === "notification|is_permission_granted") return Promise.resolve(false);
        if (cmd === "notification|notify") return notify();
        return Promise.resolve(null);
      },
      listen: async () => () => {},
    };
    const N = Object.assign(vi.fn(), { permission, requestPermission: vi.fn(async () => requested) });
    vi.stubGlobal("Notification", N);
    return { calls, N };
  }

  it.each([
    ["granted already", "granted", "denied", true],
    ["granted on request", "default", "granted", true],
    ["refused", "denied", "denied", false],
  ] as const)("permission %s", async (_name, permission, requested, shown) => {
    const { calls } = setUp(permission, requested);
    await sendOsNotification("Title", "Body");
    const notified = calls.filter(([c]) => c === "notification|notify");
    expect(notified).toHaveLength(shown ? 1 : 0);
    if (shown) expect(notified[0][1]).toMatchObject({ title: "Title", body: "Body" });
  });

  it("a failure of the service is never passed on", async () => {
    setUp("granted", "granted", () => Promise.reject("no bus"));
    await expect(sendOsNotification("T", "B")).resolves.toBeUndefined();
  });
});
