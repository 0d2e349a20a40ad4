import { describe, expect, it } from "vitest";

import { previewNamingFormat } from "@/lib/documents/preview";

const NOW = new Date(2024, 5, 2, 9, 5); // 2 June 2024, 09:05 local
const PV = { id: 8, pvNo: "123", pvDate: "2024-01-15", chequeNo: "000045", amount: 1500.5 };

describe("naming format preview", () => {
  it.each<[string, string | null | undefined, Array<Record<string, unknown>> | null, string | undefined, string]>([
    ["no format", "", [PV], undefined, "No format set"],
    ["a null format", null, [PV], undefined, "No format set"],
    ["no records", "{pvNo}", [], undefined, "No data available"],
    ["records missing", "{pvNo}", null, undefined, "No data available"],
    ["PV number and date under the default format", "PV-{pvNo}-{date}", [PV], undefined, "PV-123-15/01/24.pdf"],
    ["a date-time placeholder anywhere gives {date} the time too", "{date}_{date:datetime}", [PV], undefined, "15/01/24 00:00_15/01/24 00:00.pdf"],
    ["the global date format", "{date}", [PV], "dd-MM-yyyy", "15-01-2024.pdf"],
    ["an unknown date format falls back to the default", "{date}", [PV], "qqq", "15/01/24.pdf"],
    ["only the first record is the sample", "{pvNo}", [PV, { pvNo: "999" }], undefined, "123.pdf"],
    ["id, cheque number and amount", "{id}_{chequeNo}_{amount}", [PV], undefined, "8_000045_1500.5"],
    ["a missing value is empty", "{refNo}-{depNo}-{pvNo}", [{ pvNo: 1 }], undefined, "--1.pdf"],
    ["a format with a dot gets no .pdf", "{pvNo}.jpg", [PV], undefined, "123.jpg"],
    ["an unfilled placeholder stays and gets no .pdf", "PV-{party}", [PV], undefined, "PV-{party}"],
    ["chequeDate comes after pvDate", "{date}", [{ chequeDate: "2024-02-01", pvDate: "2024-03-01" }], undefined, "01/03/24.pdf"],
    ["depDate before date", "{date}", [{ date: "2024-02-01", depDate: "2024-03-01" }], undefined, "01/03/24.pdf"],
    ["a date-time text keeps its day", "{date}", [{ date: "2024-01-15T00:00:00Z" }], undefined, "15/01/24.pdf"],
    ["no date: now", "{date:datetime}", [{ pvNo: 1 }], undefined, "02/06/24 09:05.pdf"],
    ["a date that cannot be read: today as yyyy-MM-dd", "{date}|{date:datetime}", [{ pvDate: "junk" }], undefined, "2024-06-02|2024-06-02.pdf"],
  ])("%s", (_name, format, records, dateFormat, expected) => {
    expect(previewNamingFormat(format, records, dateFormat, NOW)).toBe(expected);
  });
});
