import { describe, expect, it } from "vitest";

import {
  DOCUMENT_TYPES_BY_KIND,
  ENTITY_NAMES,
  KIND_TABLE_IDS,
  NAMING_FORMAT_FIELDS,
  PAYMENT_TYPES_BY_KIND,
  RECORD_KINDS,
  REQUIRABLE_FIELDS,
  RecordKindCatalog,
  TABLE_CATALOGUE,
  TABLE_KIND,
  catalogueTable,
  documentTypeLabel,
  documentTypesOf,
  entityNameOf,
  fieldLabel,
  kindOfTable,
  namingFormatFieldsOf,
  tableIdOf,
} from "@/lib/records/catalog";

describe("record kinds", () => {
  it.each([
    ["BANK_PAYMENT", "bank-payments", "BankPayment", "Bank Payments", "/bank-payments"],
    ["BANK_RECEIPT", "bank-receipts", "BankReceipt", "Bank Receipts", "/bank-receipts"],
    ["BANK_DEPOSIT", "bank-daily-deposits", "BankDailyDeposit", "Bank Daily Deposits", "/bank-daily-deposits"],
  ])("%s: table %s, entity %s, name %s, route %s", (kind, tableId, entity, tableName, route) => {
    expect(RECORD_KINDS.find((k) => k.kind === kind)).toEqual({ kind, tableId, entityName: entity, tableName, route });
    expect(TABLE_KIND[tableId]).toBe(kind);
    expect(ENTITY_NAMES[kind]).toBe(entity);
    expect(KIND_TABLE_IDS[kind]).toBe(tableId);
    expect(kindOfTable(tableId)).toBe(kind);
    expect(TABLE_CATALOGUE[tableId].name).toBe(tableName);
  });

  it.each([
    ["missing", undefined],
    ["empty", ""],
    ["another table", "users"],
    ["a record kind instead of a table id", "BANK_RECEIPT"],
    ["an inherited property name", "constructor"],
  ])("a table id that is %s counts as payments for the page settings", (_name, tableId) => {
    expect(kindOfTable(tableId)).toBe("BANK_PAYMENT");
  });

  it.each([
    ["USER", undefined, undefined],
    ["DOCUMENT_CONFIG", undefined, undefined],
    ["toString", undefined, undefined],
    ["bank-payments", undefined, undefined],
  ])("%s has no entity name and no table id", (kind, entity, table) => {
    expect(entityNameOf(kind)).toBe(entity);
    expect(tableIdOf(kind)).toBe(table);
  });
});

describe("document types", () => {
  it.each([
    ["BANK_PAYMENT", ["CHEQUE_COPY", "PAYMENT_VOUCHER", "INVOICE", "OTHERS"]],
    ["BANK_RECEIPT", ["TT_COPY", "CHEQUE_COPY", "BILL_COPY", "DEPOSIT SLIP", "BANK CHEQUE SLIP", "OTHERS"]],
    ["BANK_DEPOSIT", ["DEPOSIT_SLIP", "CASH COUNT SLIP"]],
    ["USER", []],
    ["USER_PERMISSION", []],
    ["PAGE_CONFIG", []],
    ["DOCUMENT_CONFIG", []],
  ])("%s takes exactly these types, blanks kept, in order", (kind, types) => {
    expect(documentTypesOf(kind)).toEqual(types);
    expect(DOCUMENT_TYPES_BY_KIND[kind]).toEqual(types);
  });

  it.each([["BANK_DAILY_DEPOSIT"], ["hasOwnProperty"], [""], [undefined]])("a kind the table does not hold (%s) yields no list", (kind) => {
    expect(documentTypesOf(kind)).toBeUndefined();
  });

  it.each([
    ["PAYMENT_VOUCHER", "PAYMENT VOUCHER"],
    ["DEPOSIT SLIP", "DEPOSIT SLIP"],
    ["A__B", "A  B"],
  ])("%s is shown as %s", (type, label) => {
    expect(documentTypeLabel(type)).toBe(label);
  });
});

describe("fields", () => {
  it.each([
    ["ref", "Reference"],
    ["depDate", "Deposit Date"],
    ["depNo", "Deposit No"],
    ["id", "ID"],
    ["billNo", "billNo"],
    ["constructor", "constructor"],
  ])("field %s is labelled %s", (key, label) => {
    expect(fieldLabel(key)).toBe(label);
  });

  it.each([
    ["BANK_PAYMENT", ["id", "date", "pvNo", "chequeNo", "amount"]],
    ["BANK_RECEIPT", ["id", "date", "chequeNo", "amount"]],
    ["BANK_DEPOSIT", ["id", "date", "depNo", "amount"]],
  ])("%s offers the naming fields %j", (kind, keys) => {
    expect(namingFormatFieldsOf(kind)?.map((f) => f.key)).toEqual(keys);
    for (const f of NAMING_FORMAT_FIELDS[kind]) expect(f.label).toBe(fieldLabel(f.key));
  });

  it.each([
    ["BANK_PAYMENT", ["CHEQUE", "TT", "CASH"], ["chequeNo", "chequeDate", "pvNo", "pvDate"]],
    ["BANK_RECEIPT", ["CHEQUE", "TT", "CASH"], ["chequeNo", "chequeDate"]],
    ["BANK_DEPOSIT", [], []],
  ])("%s: payment types %j, requirable fields %j", (kind, paymentTypes, fields) => {
    expect(PAYMENT_TYPES_BY_KIND[kind]).toEqual(paymentTypes);
    expect(REQUIRABLE_FIELDS[kind]).toEqual(fields);
  });
});

describe("table catalogue", () => {
  it.each([
    [
      "bank-payments",
      "slNo pvNo paymentType pvDate chequeNo chequeDate bank ref favoredTo party description amount depDate realizedDate billNo status pdcEntry bankEntry bankReconciled documents",
    ],
    [
      "bank-receipts",
      "slNo chequeNo paymentType bank chequeDate favouredTo ref party amount depDate realizationDate billNo status bankEntry bankReconciled remarks documents",
    ],
    ["bank-daily-deposits", "slNo date salesCashDate description amount documents"],
  ])("%s lists its columns in order", (tableId, ids) => {
    expect(catalogueTable(tableId)?.columns.map((c) => c.id)).toEqual(ids.split(" "));
  });

  it.each([
    ["bank-payments", "slNo", "SL NO"],
    ["bank-receipts", "slNo", "SL.NO"],
    ["bank-daily-deposits", "slNo", "Sl No"],
    ["bank-payments", "billNo", "BILL NO:"],
    ["bank-payments", "ref", "Ref"],
    ["bank-payments", "depDate", "CHQ/TT DEP. DATE"],
    ["bank-receipts", "favouredTo", "FAVOURED TO"],
    ["bank-daily-deposits", "salesCashDate", "Sales Cash Of"],
    ["bank-daily-deposits", "documents", "Docs"],
  ])("%s column %s reads exactly %s", (tableId, id, label) => {
    expect(TABLE_CATALOGUE[tableId].columns.find((c) => c.id === id)?.label).toBe(label);
  });

  it("knows no other table", () => {
    expect(catalogueTable("users")).toBeUndefined();
    expect(catalogueTable("toString")).toBeUndefined();
  });
});

describe("the catalogue is read-only", () => {
  it.each([
    ["a document type list", () => (DOCUMENT_TYPES_BY_KIND.BANK_PAYMENT as string[]).push("X")],
    ["a table's columns", () => (TABLE_CATALOGUE["bank-payments"].columns as unknown[]).pop()],
    ["a column label", () => ((TABLE_CATALOGUE["bank-receipts"].columns[0] as { label: string }).label = "x")],
    ["a kind's route", () => ((RECORD_KINDS[0] as { route: string }).route = "/x")],
    ["the catalogue object", () => ((RecordKindCatalog as Record<string, unknown>).TABLE_KIND = {})],
  ])("changing %s throws and changes nothing", (_name, change) => {
    expect(change).toThrow(TypeError);
    expect(DOCUMENT_TYPES_BY_KIND.BANK_PAYMENT).toHaveLength(4);
    expect(TABLE_CATALOGUE["bank-payments"].columns).toHaveLength(20);
    expect(TABLE_CATALOGUE["bank-receipts"].columns[0].label).toBe("SL.NO");
    expect(RECORD_KINDS[0].route).toBe("/bank-payments");
  });
});
