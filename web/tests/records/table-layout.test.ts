import { describe, expect, it } from "vitest";

import {
  defaultColumnWidth,
  initialColumnOrder,
  moveColumn,
  normaliseColumnOrder,
  readTablePreferences,
  reconcileColumnOrder,
  tableInputError,
} from "@/lib/records/table";

describe("column order", () => {
  it.each([
    ["fixed columns go back to their places", ["docs", "amount", "select", "slNo", "actions"], ["select", "amount", "slNo", "docs", "actions"]],
    ["an expander stands before the selection", ["amount", "select", "expand"], ["expand", "select", "amount"]],
    ["absent fixed columns are not added", ["amount", "slNo"], ["amount", "slNo"]],
    ["actions after docs", ["actions", "docs", "pvNo"], ["pvNo", "docs", "actions"]],
    ["a repeated id is kept once", ["pvNo", "pvNo", "amount"], ["pvNo", "amount"]],
  ])("normalising: %s", (_name, order, expected) => {
    expect(normaliseColumnOrder(order)).toEqual(expected);
  });

  it.each([
    ["defaults with selection", { columnIds: ["slNo", "pvNo", "amount"], withSelection: true }, ["select", "slNo", "pvNo", "amount", "docs", "actions"]],
    ["defaults limited to allowed columns", { columnIds: ["slNo", "pvNo", "amount"], allowedColumns: ["slNo", "amount"], withSelection: false }, ["slNo", "amount", "docs", "actions"]],
    ["a saved order wins, normalised", { columnIds: ["slNo", "amount"], withSelection: true, saved: ["amount", "actions", "slNo"] }, ["amount", "slNo", "actions"]],
    ["an empty saved order is ignored", { columnIds: ["slNo"], withSelection: false, saved: [] }, ["slNo", "docs", "actions"]],
  ])("at start: %s", (_name, input, expected) => {
    expect(initialColumnOrder(input)).toEqual(expected);
  });

  it("the selection column arriving later goes first; ids that left are dropped", () => {
    const order = ["slNo", "amount", "docs", "actions"];
    expect(reconcileColumnOrder(order, ["select", "slNo", "docs", "actions"])).toEqual(["select", "slNo", "docs", "actions"]);
    expect(reconcileColumnOrder(order, ["slNo", "amount", "docs", "actions"])).toBe(order);
  });

  it.each([
    ["a data column moves", "amount", "slNo", ["select", "amount", "slNo", "pvNo", "docs", "actions"]],
    ["dropped on a fixed column it stays among the data columns", "slNo", "actions", ["select", "pvNo", "amount", "slNo", "docs", "actions"]],
    ["a fixed column does not move", "docs", "slNo", ["select", "slNo", "pvNo", "amount", "docs", "actions"]],
  ])("moving: %s", (_name, active, over, expected) => {
    expect(moveColumn(["select", "slNo", "pvNo", "amount", "docs", "actions"], active, over)).toEqual(expected);
  });
});

describe("column widths at start", () => {
  it.each([
    ["slNo", undefined, 60],
    ["Sl.No", undefined, 60],
    ["pvDate", undefined, 130],
    ["status", "date", 130],
    ["amount", undefined, 120],
    ["total", "number", 120],
    ["select", undefined, 40],
    ["docs", undefined, 200],
    ["party", "text", 150],
  ])("%s (%s) is %d px", (id, type, width) => {
    expect(defaultColumnWidth(id, type)).toBe(width);
  });
});

describe("stored table preferences, read field by field", () => {
  const ids = ["slNo", "amount", "pvDate"];
  it.each([
    ["nothing stored", null, {}],
    ["a list instead of an object", [1, 2], {}],
    [
      "well-formed parts",
      { settings: { columnOrder: ["amount", "slNo"], columnSizing: { amount: 140 } }, columnTypes: { pvDate: { type: "date", format: "dd/MM/yyyy" }, amount: "number" } },
      { columnOrder: ["amount", "slNo"], columnSizing: { amount: 140 }, columnTypes: { pvDate: { type: "date", format: "dd/MM/yyyy" }, amount: "number" } },
    ],
    [
      "unknown ids and wrong types are dropped, the rest kept",
      {
        settings: { columnOrder: ["ghost", "amount", 7], columnSizing: { amount: "wide", slNo: 70, ghost: 90, pvDate: -5 } },
        columnTypes: { amount: { type: "money" }, slNo: "number", ghost: "text", pvDate: { type: "date", format: 3 } },
      },
      { columnOrder: ["amount"], columnSizing: { slNo: 70 }, columnTypes: { slNo: "number", pvDate: { type: "date" } } },
    ],
    ["a column order that is not a list", { settings: { columnOrder: "amount", columnSizing: [] }, columnTypes: "x" }, {}],
  ])("%s", (_name, stored, expected) => {
    expect(readTablePreferences(stored, ids)).toEqual(expected);
  });
});

describe("table inputs", () => {
  it.each([
    ["a known kind and its table", "BANK_RECEIPT", "bank-receipts", null],
    ["a known kind without a table id", "BANK_DEPOSIT", undefined, null],
    ["an unknown kind", "BANK_TRANSFER", "bank-payments", "Unknown record kind: BANK_TRANSFER"],
    ["another kind's table", "BANK_RECEIPT", "bank-payments", "Unknown table id for BANK_RECEIPT: bank-payments"],
    ["an unknown table", "BANK_PAYMENT", "payments", "Unknown table id for BANK_PAYMENT: payments"],
    ["a prototype name", "constructor", undefined, "Unknown record kind: constructor"],
  ])("%s", (_name, kind, tableId, expected) => {
    expect(tableInputError(kind, tableId)).toBe(expected);
  });
});
