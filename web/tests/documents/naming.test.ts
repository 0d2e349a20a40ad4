import { describe, expect, it } from "vitest";

import { AttachmentNameError, buildAttachmentFileName, type AttachmentNameInput } from "@/lib/documents/naming";

const NOW = new Date(2024, 5, 2, 9, 5); // 2 June 2024, 09:05 local

const name = (input: Partial<AttachmentNameInput>) =>
  buildAttachmentFileName({ documentType: "INVOICE", originalName: "scan.pdf", now: NOW, ...input });

describe("with a naming format", () => {
  it.each<[string, Partial<AttachmentNameInput>, string]>([
    ["fields and the record date", { namingFormat: "{pvNo}_{date}", recordData: { pvNo: 45, pvDate: "2024-05-01" } }, "45_2024-05-01.pdf"],
    ["{id} is the record id", { namingFormat: "PV{id}", recordId: 12 }, "PV12.pdf"],
    ["{id} is empty for an unsaved record", { namingFormat: "{id}-{pvNo}", recordData: { pvNo: "3", id: "ignored" } }, "-3.pdf"],
    ["every occurrence is replaced", { namingFormat: "{pvNo}-{pvNo}", recordData: { pvNo: "7" } }, "7-7.pdf"],
    ["a number is written as text", { namingFormat: "{amount}", recordData: { amount: 1500.5 } }, "1500.5.pdf"],
    ["a missing field keeps its placeholder", { namingFormat: "{party}-{pvNo}", recordData: { pvNo: "1" } }, "{party}-1.pdf"],
    ["a null or boolean field keeps its placeholder", { namingFormat: "{a}{b}", recordData: { a: null, b: true } }, "{a}{b}.pdf"],
    ["an inherited name is no field", { namingFormat: "{constructor}", recordData: {} }, "{constructor}.pdf"],
    ["a value holding a placeholder is not expanded again", { namingFormat: "{description}-{id}", recordId: 5, recordData: { description: "{id}{date}" } }, "{id}{date}-5.pdf"],
    ["a value with replacement patterns is inserted literally", { namingFormat: "{description}", recordData: { description: "a$&b$1" } }, "a$&b$1.pdf"],
    ["forbidden characters become underscores", { namingFormat: "{ref}", recordData: { ref: 'A/B:C*?"<>|\\' } }, "A_B_C_______.pdf"],
    ["white space runs collapse and ends are trimmed", { namingFormat: "  {pvNo}   x\t{chequeNo} ", recordData: { pvNo: "5", chequeNo: "6" } }, "5 x 6.pdf"],
    ["a name ending in the extension in another case gets no second one", { namingFormat: "{pvNo}.PDF", recordData: { pvNo: "5" }, originalName: "a.pdf" }, "5.PDF"],
    ["a format that cleans to nothing keeps the picked name", { namingFormat: "{id}", originalName: "IMG 1.jpg", pageIndex: 1, pageTotal: 2 }, "IMG 1.jpg"],
    ["the date is not read when the format does not use it", { namingFormat: "{pvNo}", recordData: { pvNo: "1", pvDate: "not a date" } }, "1.pdf"],
  ])("%s", (_name, input, expected) => {
    expect(name(input)).toBe(expected);
  });
});

describe("the record date in a name", () => {
  it.each<[string, Record<string, unknown>, string]>([
    ["a calendar day stays that day", { pvDate: "2024-05-01" }, "2024-05-01"],
    ["the day clocks change in New York", { date: "2024-03-10" }, "2024-03-10"],
    ["a date-time text gives its own day, not the previous one west of UTC", { pvDate: "2024-05-01T00:00:00.000Z" }, "2024-05-01"],
    ["a late date-time text gives its own day, not the next one east of UTC", { pvDate: "2024-05-01T23:30:00Z" }, "2024-05-01"],
    ["date comes before pvDate", { date: "2024-01-02", pvDate: "2024-01-03" }, "2024-01-02"],
    ["an empty date falls to pvDate, then depDate", { date: "", pvDate: "  ", depDate: "2024-02-29" }, "2024-02-29"],
    ["no date gives today", { pvNo: "1" }, "2024-06-02"],
    ["a date object is taken as it is", { date: new Date(2024, 11, 31, 23, 59) }, "2024-12-31"],
  ])("%s", (_name, recordData, day) => {
    expect(name({ namingFormat: "{date}", recordData })).toBe(`${day}.pdf`);
  });

  it("{date:datetime} writes the record day and the current local time", () => {
    expect(name({ namingFormat: "{pvNo} {date:datetime}", recordData: { pvNo: "1", pvDate: "2024-05-01" } })).toBe("1 2024-05-01 09-05.pdf");
  });

  it.each([["31/12/2024"], ["2024-02-30"], ["yesterday"], [0], [{}]])("a present date %j that is no date fails the name", (value) => {
    expect(() => name({ namingFormat: "{date}", recordData: { pvDate: value } })).toThrow(AttachmentNameError);
  });
});

describe("without a naming format", () => {
  it.each<[string, Partial<AttachmentNameInput>, string]>([
    ["voucher by PV number, trimmed", { documentType: "PAYMENT_VOUCHER", recordData: { pvNo: " 123 " }, originalName: "IMG_1.JPG" }, "PV-123.JPG"],
    ["voucher by cheque number", { documentType: "PAYMENT_VOUCHER", recordData: { pvNo: "  ", chequeNo: "000123" } }, "PV-CHQ-000123.pdf"],
    ["voucher by record id", { documentType: "PAYMENT_VOUCHER", recordId: 77, recordData: {} }, "PV-77.pdf"],
    ["voucher with nothing", { documentType: "PAYMENT_VOUCHER" }, "PV.pdf"],
    ["cheque copy by cheque number", { documentType: "CHEQUE_COPY", recordData: { chequeNo: 12, pvNo: 9 } }, "CHQ-12.pdf"],
    ["cheque copy by PV number", { documentType: "CHEQUE_COPY", recordData: { pvNo: 9 }, originalName: "x.png" }, "CHQ-PV-9.png"],
    ["cheque copy by record id", { documentType: "CHEQUE_COPY", recordId: " 5 " }, "CHQ-5.pdf"],
    ["cheque copy with nothing", { documentType: "CHEQUE_COPY" }, "CHQ.pdf"],
    ["reference and description then the label", { recordData: { ref: "R7", description: "Rent May" } }, "R7-Rent May INVOICE.pdf"],
    ["reference from pvNo when ref is blank", { recordData: { ref: " ", pvNo: "P1" } }, "P1 INVOICE.pdf"],
    ["reference from refNo", { recordData: { refNo: "RN" } }, "RN INVOICE.pdf"],
    ["deposit number and description, blanks for underscores", { documentType: "DEPOSIT_SLIP", recordData: { depNo: "D1", description: " Cash " } }, "D1-Cash DEPOSIT SLIP.pdf"],
    ["a type with blanks", { documentType: "CASH COUNT SLIP", recordId: 3 }, "3 CASH COUNT SLIP.pdf"],
    ["description alone", { recordData: { description: "Rent" } }, "Rent INVOICE.pdf"],
    ["the label alone", { recordData: {} }, "INVOICE.pdf"],
    ["a forbidden character in the reference", { recordData: { ref: "A/B:C" } }, "A_B_C INVOICE.pdf"],
    ["no type and nothing else keeps the picked name", { documentType: "", originalName: "x.pdf", pageIndex: 2, pageTotal: 3 }, "x.pdf"],
  ])("%s", (_name, input, expected) => {
    expect(name(input)).toBe(expected);
  });
});

describe("the picked file's extension", () => {
  it.each([
    ["photo.jpeg?x=1", "INVOICE.jpeg"],
    ["photo.png#frag", "INVOICE.png"],
    ["a.b?c.d", "INVOICE.b"],
    ["scan.document1", "INVOICE"],
    ["scan.abcdefgh", "INVOICE.abcdefgh"],
    ["archive.tar.gz", "INVOICE.gz"],
    ["scan.tar-gz", "INVOICE"],
    ["noextension", "INVOICE"],
    ["trailingdot.", "INVOICE"],
    ["scan.pdf ", "INVOICE"],
  ])("%j gives %j", (originalName, expected) => {
    expect(name({ originalName })).toBe(expected);
  });
});

describe("page suffix", () => {
  it.each<[string, Partial<AttachmentNameInput>, string]>([
    ["page 1 of 2", { pageIndex: 1, pageTotal: 2 }, "PV-123-p1.JPG"],
    ["page 2 of 2", { pageIndex: 2, pageTotal: 2 }, "PV-123-p2.JPG"],
    ["a single page gets none", { pageIndex: 1, pageTotal: 1 }, "PV-123.JPG"],
    ["no position gets none", { pageTotal: 3 }, "PV-123.JPG"],
    ["position 0 gets none", { pageIndex: 0, pageTotal: 3 }, "PV-123.JPG"],
    ["without an extension it goes at the end", { originalName: "blob", pageIndex: 2, pageTotal: 3 }, "PV-123-p2"],
  ])("%s", (_name, input, expected) => {
    expect(name({ documentType: "PAYMENT_VOUCHER", recordData: { pvNo: " 123 " }, originalName: "IMG_1.JPG", ...input })).toBe(expected);
  });

  it("a name whose only dot is its first character takes the suffix at the end", () => {
    expect(name({ namingFormat: ".{pvNo}", recordData: { pvNo: "x" }, originalName: "blob", pageIndex: 2, pageTotal: 2 })).toBe(".x-p2");
  });
});
