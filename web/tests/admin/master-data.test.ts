import { describe, expect, it } from "vitest";

import { formatBalance, linkedValuesByLedger, matchLedgers, panelCount, replaceMemory, syncStatusText } from "@/lib/admin/master-data";
import type { FieldMemory } from "@/lib/server-api";

const mem = (id: number, value: string, linkedValue: string | null, isActive = true): FieldMemory => ({
  id,
  value,
  useCount: 1,
  tableId: "bank-payments",
  columnId: "description",
  linkedColumnId: linkedValue === null ? null : "favoredTo",
  linkedValue,
  isActive,
});

describe("learned values per ledger", () => {
  it("keeps active values with a ledger, grouped by exact name in list order", () => {
    const groups = linkedValuesByLedger([mem(1, "Rent", "Al Noor"), mem(2, "Old", "Al Noor", false), mem(3, "Loose", null), mem(4, "Fuel", "al noor"), mem(5, "Water", "Al Noor"), mem(6, "Blank", "")]);
    expect([...groups.keys()]).toEqual(["Al Noor", "al noor"]);
    expect(groups.get("Al Noor")!.map((m) => m.value)).toEqual(["Rent", "Water"]);
  });

  it("puts an updated record in place of the old one", () => {
    const list = [mem(1, "a", "X"), mem(2, "b", "X")];
    expect(replaceMemory(list, { ...list[1], value: "B" }).map((m) => m.value)).toEqual(["a", "B"]);
  });
});

describe("panel search", () => {
  const ledgers = ["Petty Cash", "CASH IN HAND", "Bank", "Cash Sales", "Accrued cashback"].map((name, id) => ({ id, name }));
  it.each([
    ["cash", ["CASH IN HAND", "Cash Sales", "Petty Cash", "Accrued cashback"]],
    ["  CASH ", ["CASH IN HAND", "Cash Sales", "Petty Cash", "Accrued cashback"]],
    ["", ["Petty Cash", "CASH IN HAND", "Bank", "Cash Sales", "Accrued cashback"]],
    ["zzz", []],
  ])("%j lists %j", (text, names) => {
    expect(matchLedgers(ledgers, text).map((l) => l.name)).toEqual(names);
  });

  it("counts every match, not only the picker's fifty", () => {
    const many = Array.from({ length: 130 }, (_, id) => ({ id, name: `Supplier ${id}` }));
    expect(matchLedgers(many, "supplier")).toHaveLength(130);
    expect(panelCount(130)).toBe("130 (showing 100)");
    expect(panelCount(100)).toBe("100");
    expect(panelCount(0)).toBe("0");
  });
});

describe("texts", () => {
  it.each([
    [null, "—"],
    [undefined, "—"],
    [0, "0.00"],
    [1234567.891, "1,234,567.89"],
    [-50.5, "-50.50"],
  ])("balance %j shows %j", (value, text) => {
    expect(formatBalance(value)).toBe(text);
  });

  it("sync status with and without a finished time", () => {
    expect(syncStatusText({ status: "OK", ledgerCount: 42, finishedAt: "2026-01-02T03:04:05Z" }, () => "LOCAL")).toBe("42 ledgers synced · last sync LOCAL");
    expect(syncStatusText({ status: "IDLE", ledgerCount: 0, finishedAt: null })).toBe("0 ledgers synced · never synced");
  });
});
