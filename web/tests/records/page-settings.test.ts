import { describe, expect, it } from "vitest";

import { editedFields, takeStored } from "@/lib/admin/edited-form";
import {
  applyLoadedSettings,
  editedWrites,
  editedFormat,
  editedPart,
  initialPageSettings,
  insertPlaceholder,
  NO_EDITS,
  pageSettingsWrites,
  toggleDocumentType,
  toggleFieldPaymentType,
  settingsFields,
  toggleRequiredField,
  withRequiredFields,
  type PageSettingsState,
} from "@/lib/records/page-settings";
import type { DocumentConfig } from "@/lib/server-api";

const config = (documentType: string, extra: Partial<DocumentConfig> = {}): DocumentConfig => ({
  mainType: "BANK_PAYMENT",
  documentType,
  isRequired: true,
  namingFormat: `${documentType}-{pvNo}`,
  requiredFor: null,
  ...extra,
});

const loaded = (state: PageSettingsState = initialPageSettings()) =>
  applyLoadedSettings(state, NO_EDITS, {
    configs: [config("PAYMENT_VOUCHER"), config("CHEQUE_COPY", { isRequired: false })],
    pageConfig: { allowSavingWithoutDocs: false, slNoConfig: { restartEveryYear: false } },
    requiredFields: { chequeNo: ["CHEQUE"], pvNo: [] },
  });

describe("reading the stored settings", () => {
  it("takes the server's types in its order, the first type's mandatory flag, the formats and the enabled fields", () => {
    const s = loaded();
    expect(s.documentTypes).toEqual(["PAYMENT_VOUCHER", "CHEQUE_COPY"]);
    expect(s.storedTypes).toEqual(["PAYMENT_VOUCHER", "CHEQUE_COPY"]);
    expect(s.allMandatory).toBe(true);
    expect(s.namingFormats).toEqual({ PAYMENT_VOUCHER: "PAYMENT_VOUCHER-{pvNo}", CHEQUE_COPY: "CHEQUE_COPY-{pvNo}" });
    expect(s.enabledFields).toEqual(["chequeNo"]);
    expect(s).toMatchObject({ allowSavingWithoutDocs: false, restartEveryYear: false });
  });

  it.each([
    ["no page configuration keeps the flags", null, { allowSavingWithoutDocs: true, restartEveryYear: true }],
    ["a missing slNoConfig reads as restarting", { allowSavingWithoutDocs: true }, { allowSavingWithoutDocs: true, restartEveryYear: true }],
    ["a null restart flag reads as restarting", { slNoConfig: { restartEveryYear: null } }, { allowSavingWithoutDocs: false, restartEveryYear: true }],
  ])("%s", (_name, pageConfig, flags) => {
    expect(applyLoadedSettings(initialPageSettings(), NO_EDITS, { pageConfig })).toMatchObject(flags);
  });

  it("a part that was not read (failed) leaves what the dialog had", () => {
    const before = { ...initialPageSettings(), enabledFields: ["pvNo"], requiredFields: { pvNo: ["TT"] } };
    expect(applyLoadedSettings(before, NO_EDITS, { configs: [] })).toMatchObject({ enabledFields: ["pvNo"], requiredFields: { pvNo: ["TT"] } });
  });
});

describe("a read that answers after the user changed something", () => {
  it("keeps the user's ticked types after the stored ones, the typed format and the changed flags", () => {
    let edits = NO_EDITS;
    let s = initialPageSettings();
    s = toggleDocumentType(s, "INVOICE", true);
    edits = editedPart(edits, "documentTypes");
    s = { ...s, namingFormats: { PAYMENT_VOUCHER: "MINE-{id}" } };
    edits = editedFormat(edits, "PAYMENT_VOUCHER");
    s = { ...s, restartEveryYear: true };
    edits = editedPart(edits, "restartEveryYear");
    s = toggleRequiredField(s, "pvDate", true);
    edits = editedPart(edits, "requiredFields");

    const after = applyLoadedSettings(s, edits, {
      configs: [config("PAYMENT_VOUCHER"), config("CHEQUE_COPY")],
      pageConfig: { allowSavingWithoutDocs: false, slNoConfig: { restartEveryYear: false } },
      requiredFields: { chequeNo: ["CHEQUE"] },
    });
    expect(after.documentTypes).toEqual(["PAYMENT_VOUCHER", "CHEQUE_COPY", "INVOICE"]);
    expect(after.namingFormats).toMatchObject({ PAYMENT_VOUCHER: "MINE-{id}", CHEQUE_COPY: "CHEQUE_COPY-{pvNo}" });
    expect(after.restartEveryYear).toBe(true);
    expect(after.allowSavingWithoutDocs).toBe(false);
    expect(after.enabledFields).toEqual(["pvDate"]);
    expect(after.requiredFields).toEqual({});
  });
});

describe("choosing document types", () => {
  it("a stored type cannot be unticked; an added one can", () => {
    const s = toggleDocumentType(loaded(), "INVOICE", true);
    expect(toggleDocumentType(s, "PAYMENT_VOUCHER", false)).toBe(s);
    expect(toggleDocumentType(s, "INVOICE", false).documentTypes).toEqual(["PAYMENT_VOUCHER", "CHEQUE_COPY"]);
  });

  it("unticking a type that is not stored sends nothing for it", () => {
    let s = toggleDocumentType(initialPageSettings(), "INVOICE", true);
    s = toggleDocumentType(s, "OTHERS", true);
    s = toggleDocumentType(s, "INVOICE", false);
    const docs = pageSettingsWrites(s, "BANK_PAYMENT", "bank-payments").filter((w) => w.write === "documentConfig");
    expect(docs.map((w) => w.write === "documentConfig" && w.documentType)).toEqual(["OTHERS"]);
  });
});

describe("field requirements", () => {
  it("disabling a field whose list was [CHEQUE] saves the field with an empty list", () => {
    const s = toggleRequiredField(loaded(), "chequeNo", false);
    expect(s.enabledFields).toEqual([]);
    const map = pageSettingsWrites(s, "BANK_PAYMENT", undefined).find((w) => w.write === "requiredFields");
    expect(map).toEqual({ write: "requiredFields", kind: "BANK_PAYMENT", map: { chequeNo: [], pvNo: [] } });
  });

  it("payment types are added and removed per field", () => {
    let s = toggleRequiredField(initialPageSettings(), "pvDate", true);
    s = toggleFieldPaymentType(s, "pvDate", "CHEQUE", true);
    s = toggleFieldPaymentType(s, "pvDate", "TT", true);
    s = toggleFieldPaymentType(s, "pvDate", "CHEQUE", false);
    expect(s.requiredFields).toEqual({ pvDate: ["TT"] });
  });
});

describe("the writes of a save", () => {
  it("one configuration per chosen type with requiredFor null, the whole map, and the page flags with a table", () => {
    const writes = pageSettingsWrites(loaded(), "BANK_PAYMENT", "bank-payments");
    expect(writes).toEqual([
      { write: "documentConfig", kind: "BANK_PAYMENT", documentType: "PAYMENT_VOUCHER", request: { namingFormat: "PAYMENT_VOUCHER-{pvNo}", isRequired: true, requiredFor: null } },
      { write: "documentConfig", kind: "BANK_PAYMENT", documentType: "CHEQUE_COPY", request: { namingFormat: "CHEQUE_COPY-{pvNo}", isRequired: true, requiredFor: null } },
      { write: "requiredFields", kind: "BANK_PAYMENT", map: { chequeNo: ["CHEQUE"], pvNo: [] } },
      { write: "pageConfig", tableId: "bank-payments", request: { allowSavingWithoutDocs: false, slNoConfig: { restartEveryYear: false } } },
    ]);
  });

  it("without a table id no page configuration is written; a type without format sends the empty text", () => {
    const s = toggleDocumentType(initialPageSettings(), "DEPOSIT_SLIP", true);
    expect(pageSettingsWrites(s, "BANK_DEPOSIT", undefined)).toEqual([
      { write: "documentConfig", kind: "BANK_DEPOSIT", documentType: "DEPOSIT_SLIP", request: { namingFormat: "", isRequired: false, requiredFor: null } },
      { write: "requiredFields", kind: "BANK_DEPOSIT", map: {} },
    ]);
  });
});

describe("a save over another administrator's change", () => {
  // This administrator's state, and the stored one another administrator's save left.
  type Change = (s: PageSettingsState) => PageSettingsState;
  const cases: Array<[string, Change, Change, unknown[]]> = [
    [
      "the other serial-number switch is kept beside this one's saving flag",
      (s) => ({ ...s, allowSavingWithoutDocs: true }),
      (s) => ({ ...s, restartEveryYear: true }),
      [{ write: "pageConfig", tableId: "bank-payments", request: { allowSavingWithoutDocs: true, slNoConfig: { restartEveryYear: true } } }],
    ],
    [
      "another field's rules are kept beside this one's",
      (s) => toggleFieldPaymentType(s, "chequeNo", "TT", true),
      (s) => toggleFieldPaymentType(s, "pvNo", "CASH", true),
      [{ write: "requiredFields", kind: "BANK_PAYMENT", map: { chequeNo: ["CHEQUE", "TT"], pvNo: ["CASH"] } }],
    ],
    [
      "the mandatory flag goes to every chosen type with the other's naming format",
      (s) => ({ ...s, allMandatory: false }),
      (s) => ({ ...s, namingFormats: { ...s.namingFormats, CHEQUE_COPY: "CHQ-{chequeNo}" } }),
      [
        { write: "documentConfig", kind: "BANK_PAYMENT", documentType: "PAYMENT_VOUCHER", request: { namingFormat: "PAYMENT_VOUCHER-{pvNo}", isRequired: false, requiredFor: null } },
        { write: "documentConfig", kind: "BANK_PAYMENT", documentType: "CHEQUE_COPY", request: { namingFormat: "CHQ-{chequeNo}", isRequired: false, requiredFor: null } },
      ],
    ],
  ];

  it.each(cases)("writes only this one's records: %s", (_name, mine, theirs, writes) => {
    const state = mine(loaded());
    const form = { base: settingsFields(loaded()), values: settingsFields(state) };
    const next = takeStored(form, settingsFields(theirs(loaded())));
    expect(next.clashes).toEqual([]);
    expect(editedWrites(state, next.values, new Set(editedFields(form)), "BANK_PAYMENT", "bank-payments")).toEqual(writes);
  });

  it("a save held for a clash keeps the other's rules in the dialog, so the next save does not write them back", () => {
    const state = toggleFieldPaymentType(loaded(), "chequeNo", "TT", true);
    const form = { base: settingsFields(loaded()), values: settingsFields(state) };
    const stored = settingsFields(toggleFieldPaymentType(toggleFieldPaymentType(loaded(), "chequeNo", "CASH", true), "pvNo", "CASH", true));
    const held = takeStored(form, stored);
    expect(held.clashes).toEqual(["required:chequeNo"]);
    const shown = withRequiredFields(state, held.values);
    expect(shown.requiredFields).toEqual({ chequeNo: ["CHEQUE", "TT"], pvNo: ["CASH"] });
    const again = { base: held.base, values: settingsFields(shown) };
    expect(editedFields(again)).toEqual(["required:chequeNo"]);
  });
});

describe("inserting a field at the caret", () => {
  it.each([
    ["at the remembered caret", "PV--", 3, "pvNo", "PV-{pvNo}-", 9],
    ["at the start when nothing was remembered", "abc", 0, "id", "{id}abc", 4],
    ["a caret past the end goes to the end", "ab", 10, "date", "ab{date}", 8],
    ["the date with time", "", 0, "date:datetime", "{date:datetime}", 15],
  ])("%s", (_name, format, caret, key, next, nextCaret) => {
    expect(insertPlaceholder(format, caret, key)).toEqual({ format: next, caret: nextCaret });
  });
});
