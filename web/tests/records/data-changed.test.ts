import { describe, expect, it } from "vitest";

import type { RecordKind } from "@/lib/api/types/records";
import { applyDataChanged, isChangeOfKind } from "@/lib/records/data-changed";

type Row = { id?: string | number | null; amount?: number; party?: string };

const LIST: readonly Row[] = [
  { id: "1", amount: 10, party: "Acme" },
  { id: 2, amount: 20, party: "Bolt" },
  { id: "3", amount: 30, party: "Crane" },
];

const ids = (list: readonly Row[]) => list.map((r) => r.id);

describe("a DATA_CHANGED event applied to a list", () => {
  const cases: Array<{ name: string; kind?: RecordKind; detail: unknown; expected: readonly Row[] }> = [
    {
      name: "create adds the record at the end",
      detail: { type: "BankPayment", action: "create", data: { id: "4", amount: 40 } },
      expected: [...LIST, { id: "4", amount: 40 }],
    },
    {
      name: "update lays the data over the listed record, keeping fields it does not carry",
      detail: { type: "BankPayment", action: "update", data: { id: "3", amount: 35 } },
      expected: [LIST[0], LIST[1], { id: "3", amount: 35, party: "Crane" }],
    },
    {
      name: "update whose data lacks the id takes the event's id",
      detail: { type: "BankPayment", action: "update", id: "1", data: { party: "Apex" } },
      expected: [{ id: "1", amount: 10, party: "Apex" }, LIST[1], LIST[2]],
    },
    {
      name: "update matches a numeric listed id by its text",
      detail: { type: "BANK_PAYMENT", action: "update", data: { id: "2", amount: 22 } },
      expected: [LIST[0], { id: 2, amount: 22, party: "Bolt" }, LIST[2]],
    },
    {
      name: "delete removes the record with that id",
      detail: { type: "BankPayment", action: "delete", id: "1" },
      expected: [LIST[1], LIST[2]],
    },
    {
      name: "delete takes data.id when id is absent",
      detail: { type: "BankPayment", action: "delete", data: { id: 2 } },
      expected: [LIST[0], LIST[2]],
    },
    {
      name: "batch_delete removes every listed id and ignores unknown ones",
      detail: { type: "BankPayment", action: "batch_delete", ids: ["1", 3, "99"] },
      expected: [LIST[1]],
    },
    {
      name: "a deposit delete announced as BANK_DEPOSIT reaches the deposits list",
      kind: "BANK_DEPOSIT",
      detail: { type: "BANK_DEPOSIT", action: "delete", id: "3" },
      expected: [LIST[0], LIST[1]],
    },
    {
      name: "a deposit delete announced as BANK_DAILY_DEPOSIT reaches the deposits list",
      kind: "BANK_DEPOSIT",
      detail: { type: "BANK_DAILY_DEPOSIT", action: "delete", id: "3" },
      expected: [LIST[0], LIST[1]],
    },
    {
      name: "a receipt create announced under the entity name reaches the receipts list",
      kind: "BANK_RECEIPT",
      detail: { type: "BankReceipt", action: "create", data: { id: "9" } },
      expected: [...LIST, { id: "9" }],
    },
    {
      name: "the client id and the record's year are not looked at",
      detail: { type: "BankPayment", action: "create", client_id: "me", data: { id: "5", year: 1999 } },
      expected: [...LIST, { id: "5", year: 1999 } as Row],
    },
  ];

  it.each(cases)("$name", ({ kind = "BANK_PAYMENT", detail, expected }) => {
    const before = structuredClone(LIST);
    expect(applyDataChanged(LIST, kind, detail)).toEqual(expected);
    expect(LIST).toEqual(before);
  });
});

describe("events that leave the list as it is (same list object)", () => {
  const cases: Array<{ name: string; kind?: RecordKind; detail: unknown }> = [
    { name: "create of an id already listed", detail: { type: "BankPayment", action: "create", data: { id: "1", amount: 99 } } },
    { name: "create of a listed numeric id sent as text", detail: { type: "BankPayment", action: "create", data: { id: "2" } } },
    { name: "create without data", detail: { type: "BankPayment", action: "create" } },
    { name: "create of a record without an id", detail: { type: "BankPayment", action: "create", data: { amount: 1 } } },
    { name: "update of a record that is not listed", detail: { type: "BankPayment", action: "update", data: { id: "7", amount: 1 } } },
    { name: "delete of an id that is not listed", detail: { type: "BankPayment", action: "delete", id: "7" } },
    { name: "delete without any id", detail: { type: "BankPayment", action: "delete" } },
    { name: "batch_delete without a list", detail: { type: "BankPayment", action: "batch_delete", ids: "1" } },
    { name: "batch_delete of an empty list", detail: { type: "BankPayment", action: "batch_delete", ids: [] } },
    { name: "another kind's entity name", detail: { type: "BankReceipt", action: "delete", id: "1" } },
    { name: "the deposit spelling on a payments list", detail: { type: "BANK_DAILY_DEPOSIT", action: "delete", id: "1" } },
    { name: "an unknown type", detail: { type: "TallyLedger", action: "delete", id: "1" } },
    { name: "a type in another case", detail: { type: "bankpayment", action: "delete", id: "1" } },
    { name: "the attachment-removed signal (type only)", detail: { type: "BANK_PAYMENT" } },
    { name: "an attachment upload", detail: { type: "BankPayment", action: "attachment_uploaded", record_id: "1", file_path: "a.pdf" } },
    { name: "an unknown action", detail: { type: "BankPayment", action: "archive", id: "1" } },
    { name: "a Tally settings change", detail: { key: "tally" } },
    { name: "no detail", detail: null },
    { name: "a text detail", detail: "BankPayment" },
  ];

  it.each(cases)("$name", ({ kind = "BANK_PAYMENT", detail }) => {
    expect(applyDataChanged(LIST, kind, detail)).toBe(LIST);
  });
});

describe("merging updates", () => {
  it("uses the list's own merge when one is given", () => {
    const merge = (listed: Row, data: Record<string, unknown>): Row => ({ ...listed, amount: Number(data.amount) * 100 });
    const next = applyDataChanged(LIST, "BANK_PAYMENT", { type: "BankPayment", action: "update", data: { id: "1", amount: 2, party: "X" } }, { merge });
    expect(next[0]).toEqual({ id: "1", amount: 200, party: "Acme" });
  });

  it("keeps the list when an update changes nothing, documents compared by content", () => {
    const list = [{ id: 1, amount: 5, documents: [{ path: "a.pdf", type: "INVOICE" }] }];
    const same = { type: "BankPayment", action: "update", data: { id: 1, amount: 5, documents: [{ path: "a.pdf", type: "INVOICE" }] } };
    expect(applyDataChanged(list, "BANK_PAYMENT", same)).toBe(list);
    const moved = { type: "BankPayment", action: "update", data: { id: 1, amount: 5, documents: [{ path: "b.pdf", type: "INVOICE" }] } };
    expect(applyDataChanged(list, "BANK_PAYMENT", moved)[0].documents).toEqual([{ path: "b.pdf", type: "INVOICE" }]);
    expect(applyDataChanged(list, "BANK_PAYMENT", { type: "BankPayment", action: "update", data: { id: 1, amount: 6 } })[0].amount).toBe(6);
    expect(applyDataChanged(list, "BANK_PAYMENT", { type: "BankPayment", action: "update", data: { id: 1, ref: null } })[0]).toHaveProperty("ref", null);
  });

  it("keeps the listed id's form when the update sends it as text", () => {
    const next = applyDataChanged(LIST, "BANK_PAYMENT", { type: "BankPayment", action: "update", data: { id: "2", amount: 1 } });
    expect(next[1].id).toBe(2);
  });
});

describe("records without an id", () => {
  it("survive deletes and batch deletes", () => {
    const list: Row[] = [{ amount: 1 }, { id: null, amount: 2 }, { id: "1" }];
    expect(ids(applyDataChanged(list, "BANK_PAYMENT", { type: "BankPayment", action: "batch_delete", ids: ["1"] }))).toEqual([undefined, null]);
  });
});

describe("a sequence of events", () => {
  it("create twice, update, batch delete leaves one record with the update", () => {
    const events = [
      { type: "BankPayment", action: "create", data: { id: "4", amount: 1 } },
      { type: "BANK_PAYMENT", action: "create", data: { id: "4", amount: 2 } },
      { type: "BankPayment", action: "update", data: { id: "4", amount: 3 } },
      { type: "BankPayment", action: "batch_delete", ids: ["1", "2", "3"] },
    ];
    const final = events.reduce<readonly Row[]>((list, e) => applyDataChanged(list, "BANK_PAYMENT", e), LIST);
    expect(final).toEqual([{ id: "4", amount: 3 }]);
  });
});

describe("which types a listener accepts", () => {
  it.each([
    ["BANK_PAYMENT", "BankPayment", true],
    ["BANK_PAYMENT", "BANK_PAYMENT", true],
    ["BANK_RECEIPT", "BankReceipt", true],
    ["BANK_RECEIPT", "BANK_RECEIPT", true],
    ["BANK_DEPOSIT", "BankDailyDeposit", true],
    ["BANK_DEPOSIT", "BANK_DAILY_DEPOSIT", true],
    ["BANK_DEPOSIT", "BANK_DEPOSIT", true],
    ["BANK_DEPOSIT", "BankDeposit", false],
    ["BANK_RECEIPT", "BankPayment", false],
  ] as const)("%s accepts %s: %s", (kind, type, accepted) => {
    expect(isChangeOfKind(kind, { type })).toBe(accepted);
  });
});
