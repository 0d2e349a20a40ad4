import { describe, expect, it } from "vitest";

import {
  alreadyDoneText,
  catalogueColumnIds,
  newUserProblem,
  NEW_USER_MESSAGE,
  parseAllowedColumns,
  permissionField,
  permissionFields,
  permissionsAfter,
  permissionsWithChanges,
  pinInput,
  visibleColumns,
  type PermissionChange,
  type SavedPermission,
} from "@/lib/admin/permissions";
import type { User } from "@/lib/api/types/users";
import { TABLE_CATALOGUE } from "@/lib/records/table-catalogue";

const ALL_DEPOSITS = TABLE_CATALOGUE["bank-daily-deposits"].columns.map((c) => c.id);

describe("parseAllowedColumns", () => {
  it.each([
    ["a list keeps its texts", ["slNo", 3, null, "amount"], ["slNo", "amount"]],
    ["JSON text of a list", '["slNo","amount"]', ["slNo", "amount"]],
    ["JSON text of a list with non-texts", '["slNo",1,{}]', ["slNo"]],
    ["JSON text of an object", '{"slNo":true}', []],
    ["text that is not JSON", "slNo,amount", []],
    ["a number", 7, []],
    ["null", null, []],
    ["an object", { 0: "slNo" }, []],
  ])("%s", (_name, value, expected) => {
    expect(parseAllowedColumns(value)).toEqual(expected);
  });
});

const user = (permissions?: User["permissions"]): User => ({ id: 7, name: "Clerk", role: "USER", isActive: true, permissions });

describe("visibleColumns", () => {
  it.each([
    ["no permissions at all: every column", undefined, ALL_DEPOSITS],
    ["an entry for another table only: every column", [{ tableId: "bank-payments", allowedColumns: ["slNo"] }], ALL_DEPOSITS],
    ["the entry's list", [{ tableId: "bank-daily-deposits", allowedColumns: ["date", "amount"] }], ["date", "amount"]],
    ["the entry's JSON text", [{ tableId: "bank-daily-deposits", allowedColumns: '["amount"]' }], ["amount"]],
    ["an entry whose text is no list: no columns", [{ tableId: "bank-daily-deposits", allowedColumns: "amount" }], []],
  ])("%s", (_name, permissions, expected) => {
    expect(visibleColumns(user(permissions), "bank-daily-deposits")).toEqual(expected);
  });
});

describe("permissionsAfter", () => {
  const other = { tableId: "bank-payments", allowedColumns: '["slNo","amount"]', canDelete: true };
  const cases: Array<[string, User["permissions"], PermissionChange, unknown]> = [
    [
      "unticking a column of an unrestricted table seeds every other column",
      undefined,
      { column: "description" },
      [{ tableId: "bank-daily-deposits", allowedColumns: ALL_DEPOSITS.filter((c) => c !== "description"), canDelete: true }],
    ],
    [
      "ticking appends at the end",
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount"], canDelete: false }],
      { column: "date" },
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount", "date"], canDelete: false }],
    ],
    [
      "unticking the last column keeps an empty entry",
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount"] }],
      { column: "amount" },
      [{ tableId: "bank-daily-deposits", allowedColumns: [], canDelete: false }],
    ],
    [
      "Can Delete on an unrestricted table takes the right away and keeps every column",
      undefined,
      { toggleDelete: true },
      [{ tableId: "bank-daily-deposits", allowedColumns: ALL_DEPOSITS, canDelete: false }],
    ],
    [
      "Can Delete revoked keeps the columns",
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount"], canDelete: true }],
      { toggleDelete: true },
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount"], canDelete: false }],
    ],
    [
      "other entries go first, as real lists; the changed table last",
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount"] }, other],
      { column: "date" },
      [
        { tableId: "bank-payments", allowedColumns: ["slNo", "amount"], canDelete: true },
        { tableId: "bank-daily-deposits", allowedColumns: ["amount", "date"], canDelete: false },
      ],
    ],
    [
      "a stored text that is no list counts as no columns",
      [{ tableId: "bank-daily-deposits", allowedColumns: "oops" }],
      { column: "amount" },
      [{ tableId: "bank-daily-deposits", allowedColumns: ["amount"], canDelete: false }],
    ],
  ];
  it.each(cases)("%s", (_name, permissions, change, expected) => {
    const list = permissionsAfter(user(permissions), "bank-daily-deposits", change);
    expect(list).toEqual(expected);
    for (const p of list) expect(Array.isArray(p.allowedColumns)).toBe(true);
  });
});

describe("the new-user form", () => {
  it.each([
    ["12a3", "123"],
    ["12345", "1234"],
    [" 9-8 7", "987"],
    ["", ""],
  ])("the PIN box turns %j into %j", (typed, kept) => {
    expect(pinInput(typed)).toBe(kept);
  });

  it.each([
    ["", "1234", NEW_USER_MESSAGE],
    ["Ann", "", NEW_USER_MESSAGE],
    ["Ann", "123", NEW_USER_MESSAGE],
    ["Ann", "12345", NEW_USER_MESSAGE],
    ["Ann", "12a4", NEW_USER_MESSAGE],
    ["   ", "1234", null],
    ["Ann", "0042", null],
  ])("name %j with PIN %j", (name, pin, message) => {
    expect(newUserProblem(name, pin)).toBe(message);
  });
});

describe("permissions as the fields of an edited form", () => {
  const stored: User = {
    id: 7, name: "Clerk", role: "USER", isActive: true,
    permissions: [{ tableId: "bank-receipts", allowedColumns: '["slNo","amount"]', canDelete: false }],
  };
  it.each<[string, Record<string, boolean>, string[], SavedPermission[]]>([
    ["another table's entry stays as stored", { "bank-payments/delete": false }, ["bank-payments/delete"], [
      { tableId: "bank-receipts", allowedColumns: ["slNo", "amount"], canDelete: false },
      { tableId: "bank-payments", allowedColumns: catalogueColumnIds("bank-payments"), canDelete: false },
    ]],
    ["a change already stored is not made twice", { "bank-receipts/delete": false }, ["bank-receipts/delete"], [
      { tableId: "bank-receipts", allowedColumns: ["slNo", "amount"], canDelete: false },
    ]],
    ["a column goes onto the stored entry", { "bank-receipts/column/slNo": false }, ["bank-receipts/column/slNo"], [
      { tableId: "bank-receipts", allowedColumns: ["amount"], canDelete: false },
    ]],
  ])("%s", (_name, values, changed, expected) => {
    expect(permissionsWithChanges(stored, { ...permissionFields(stored), ...values }, changed)).toEqual(expected);
  });

  it("a user's fields read back what the tiles show", () => {
    const fields = permissionFields(stored);
    expect(fields[permissionField("bank-receipts", { column: "amount" })]).toBe(true);
    expect(fields[permissionField("bank-receipts", { column: "pvNo" })]).toBeUndefined();
    expect(fields[permissionField("bank-receipts", { toggleDelete: true })]).toBe(false);
    expect(fields[permissionField("bank-payments", { toggleDelete: true })]).toBe(true);
  });
});

// A change found already made names who made it: the user's own other window as theirs.
describe("a change already made", () => {
  it.each([
    [undefined, "Another administrator has already revoked the delete right on Bank Receipts for Clerk."],
    ["another administrator", "Another administrator has already revoked the delete right on Bank Receipts for Clerk."],
    ["your other window", "Your other window has already revoked the delete right on Bank Receipts for Clerk."],
  ])("by %s", (by, said) => {
    expect(alreadyDoneText(user(), "bank-receipts", { toggleDelete: true }, false, by)).toBe(said);
  });
});
