// Statement files as banks write them, each read where the page reads it (a worker without
// Node's Buffer) and in Node: every line once, in its own columns, with its sign, or a refusal
// that names the rows. Every fixture carries its running balance, and the balance check of the
// preview is the oracle: a line read twice, a shifted column or a flipped sign breaks the chain.
import { Worker } from "node:worker_threads";
import { fileURLToPath } from "node:url";
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { checkBalances, type BalanceMismatch } from "@/lib/statements/balance-check";
import { parseBankStatement, type ParsedStatement, type SetAsideTable, type SkippedRow, type StatementRefusal } from "@/lib/statements/parse";

import { FORMS, HEADER, PREAMBLE, csvFile, encodeText, filledMerges, htmlPage, htmlTable, money, statementFile, withMergedCells } from "./fixtures.mjs";
import { bundleParser } from "./node-parser.mjs";
import { variantArb, variantFault, variantFile } from "./variants.mjs";

type Outcome =
  | { ok: true; statement: ParsedStatement }
  | { ok: false; message: string; skipped?: SkippedRow[]; skippedCount?: number };

// The bundled parser in a worker thread whose Buffer is gone before the reader loads.
let worker: Worker;
let hasBuffer: boolean | undefined;
let nextId = 1;
const waiting = new Map<number, (o: Outcome) => void>();
beforeAll(async () => {
  const parser = await bundleParser();
  worker = new Worker(fileURLToPath(new URL("./parse-worker-driver.mjs", import.meta.url)), { workerData: { parser, noBuffer: true } });
  await new Promise<void>((resolve, reject) => {
    worker.once("error", reject);
    worker.on("message", (m) => {
      if (!m.ready) return waiting.get(m.id)?.(m);
      hasBuffer = m.hasBuffer;
      resolve();
    });
  });
}, 120_000);
afterAll(() => worker?.terminate());

function inWorker(bytes: Uint8Array, name: string): Promise<Outcome> {
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, (o) => (waiting.delete(id), resolve(o)));
    worker.postMessage({ id, bytes, name, full: true });
  });
}

async function inNode(bytes: Uint8Array, name: string): Promise<Outcome> {
  try {
    return { ok: true, statement: await parseBankStatement(bytes, name) };
  } catch (err) {
    // A refusal carries the rows it lists.
    const { skipped, skippedCount } = err as Partial<StatementRefusal>;
    const refused = skipped ? { skipped, skippedCount } : {};
    return { ok: false, message: (err as Error).message, ...refused };
  }
}

// A line as the test reads it back: day, value day, type, description, debit, credit, balance.
type Line = [string, string, string, string, number | null, number | null, number | null];
const L = (day: string, description: string, debit: number | null, credit: number | null, balance: number | null, valueDay = day): Line => [
  day,
  valueDay,
  debit !== null ? "Debit" : "Credit",
  description,
  debit,
  credit,
  balance,
];

interface Want {
  lines?: Line[];
  skipped?: SkippedRow[];
  setAside?: SetAsideTable[];
  refused?: string;
  // The balance check's marks, where the file itself breaks the chain of the imported lines.
  marks?: BalanceMismatch[];
  // The file's sections below its head: title, "taken" or why left out, and the descriptions of their lines.
  sections?: SectionSeen[];
  // The rows each section counts, hidden ones left out.
  rowCounts?: number[];
}
type SectionSeen = [string, string, string[]];

function seen(o: Outcome, w: Want) {
  if (!o.ok) return { refused: o.message, skipped: o.skipped ?? [] };
  const s = o.statement;
  // A section left for the user to decide is marked so.
  const sections = s.sections.map((x): SectionSeen => [x.title, x.taken ? "taken" : `${x.reason ?? ""}${x.ask ? " (asks)" : ""}`, x.lines.map((l) => l.description)]);
  return {
    ...(w.sections ? { sections } : {}),
    ...(w.rowCounts ? { rowCounts: s.sections.map((x) => x.rowCount) } : {}),
    lines: s.rows.map((r): Line => [r.date.slice(0, 10), r.valueDate.slice(0, 10), r.txnType, r.description, r.debit, r.credit, r.balance]),
    skipped: s.skipped,
    setAside: s.setAside,
    // The preview's balance check finds no line that breaks the running balance.
    mismatches: checkBalances(s.rows, s.listedAmounts),
  };
}
const wanted = (w: Want) => (w.refused ? { refused: w.refused, skipped: w.skipped ?? [] } : { ...(w.sections ? { sections: w.sections } : {}), ...(w.rowCounts ? { rowCounts: w.rowCounts } : {}), lines: w.lines, skipped: w.skipped ?? [], setAside: w.setAside ?? [], mismatches: w.marks ?? [] });

// ---- the files ----

const HEAD = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
const PRE = [["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Jan-2025"]];
// Two lines from an opening balance of 10,000.00, the first description given.
const twoLines = (first: string): (string | null)[][] => [
  ["05/01/2025", "05/01/2025", first, "45.00", "", "9,955.00"],
  ["06/01/2025", "06/01/2025", "SALARY", "", "1,000.00", "10,955.00"],
];
const twoWant = (first: string): Want => ({ lines: [L("2025-01-05", first, 45, null, 9955), L("2025-01-06", "SALARY", null, 1000, 10955)] });
const page = (lines: unknown[][], opts?: Parameters<typeof htmlPage>[1]) => htmlPage([{ rows: [...PRE, HEAD, ...lines] }], opts);

// A long narration on two rows, the other cells of the line merged over both.
const mergedLine = [
  [45662, 45662, "DR", "TRANSFER TO ACME TRADING LLC", null, 1500, null, 98500, "TRF"],
  [null, null, null, "INVOICE 2025-001 JANUARY", null, null, null, null, null],
  [45663, 45663, "CR", "CASH DEPOSIT", null, null, 2000, 100500, "CSH"],
];
// Rows 5 to 7 of the sheet; every column but the description merged over the line's two rows.
const mergedRanges = ["A5:A6", "B5:B6", "C5:C6", "E5:E6", "F5:F6", "G5:G6", "H5:H6", "I5:I6"];
const mergedWant: Want = {
  lines: [L("2025-01-05", "TRANSFER TO ACME TRADING LLC INVOICE 2025-001 JANUARY", 1500, null, 98500), L("2025-01-06", "CASH DEPOSIT", null, 2000, 100500)],
};
// One date merged over the day's three lines, each with its own amount and balance.
const sameDay = [
  [45662, 45662, "DR", "FIRST", null, 100, null, 99900, null],
  [null, null, "DR", "SECOND", null, 200, null, 99700, null],
  [null, null, "CR", "THIRD", null, null, 50, 99750, null],
];
const sameDayWant: Want = { lines: [L("2025-01-05", "FIRST", 100, null, 99900), L("2025-01-05", "SECOND", 200, null, 99700), L("2025-01-05", "THIRD", null, 50, 99750)] };
const span = (v: string, rowspan = 2) => ({ v, rowspan });

const posted = [
  ["05/01/2025", "05/01/2025", "RENT", "2,000.00", "", "8,000.00"],
  ["06/01/2025", "06/01/2025", "SALARY", "", "3,000.00", "11,000.00"],
];
const postedWant = [L("2025-01-05", "RENT", 2000, null, 8000), L("2025-01-06", "SALARY", null, 3000, 11000)];

const twoWayReason = (text: string) => `the amount "${text}" reads two ways (the file's amounts do not show whether "." or "," is the decimal mark)`;

// ---- pages and text files that hold more than the statement's lines ----

const hold = ["07/01/2025", "07/01/2025", "CARD HOLD - ACME", "250.00", "", ""];
const pendingAside = (heading = "Pending transactions") => ({ lines: postedWant, setAside: [{ heading, rows: 1 }] });
// Four lines from an opening balance of 10,000.00.
const fourLines = [
  ["05/01/2025", "05/01/2025", "RENT", "2,000.00", "", "8,000.00"],
  ["06/01/2025", "06/01/2025", "SALARY", "", "3,000.00", "11,000.00"],
  ["07/01/2025", "07/01/2025", "DEWA", "500.00", "", "10,500.00"],
  ["08/01/2025", "08/01/2025", "REFUND", "", "50.00", "10,550.00"],
];
const fourWant: Want = { lines: [...postedWant, L("2025-01-07", "DEWA", 500, null, 10500), L("2025-01-08", "REFUND", null, 50, 10550)] };
const details = (account: string, currency: string) => [[`Account Number : ${account}`], [`Currency : ${currency}`]];
const twoAccounts = "The file holds the lines of 2 accounts (1012345678901, 2098765432101): export one account's statement at a time";
const wire = ["06/01/2025", "06/01/2025", "INCOMING WIRE", "", "1,200.00", "3,200.00"];
// Text rows joined by a separator, as a bank writes them: nothing quoted.
const plainText = (lines: string[][], sep: string) => encodeText(lines.map((r) => r.join(sep)).join("\r\n") + "\r\n");

// A page whose style rules hide rows and show some again, decided as a browser's cascade does.
const tr = (cells: unknown[], attrs = "") => `<tr${attrs}>${cells.map((c) => `<td>${c}</td>`).join("")}</tr>`;
const cascadePage = encodeText(
  `<html><head><style>
  tr.gone { display: none }
  table tr.gone.kept { display: table-row }
  #last { visibility: hidden !important }
  table tr#last { visibility: visible }
</style></head><body><template><table><tr class="gone"><td>NOT THE PAGE'S</td></tr></table></template><!-- a note --><table>
${[...PRE, HEAD].map((r) => tr(r)).join("\n")}
${tr(posted[0], ' class="gone kept"')}
${tr(["06/01/2025", "06/01/2025", "HIDDEN BY CLASS", "1.00", "", "7,999.00"], ' class="gone"')}
${tr(posted[1])}
${tr(["07/01/2025", "07/01/2025", "HIDDEN, IMPORTANT", "1.00", "", "10,999.00"], ' id="last"')}
</table></body></html>`,
);

const PAGE_CASES: [string, string, Uint8Array, Want][] = [
  ["an HTML page whose style rules hide rows and show one again", "s.xls", cascadePage, { lines: postedWant }],
  [
    "an HTML page with pending transactions before the posted ones",
    "s.xls",
    htmlPage([{ rows: PRE }, { heading: "Pending transactions", rows: [HEAD, hold] }, { heading: "Posted transactions", rows: [HEAD, ...posted] }]),
    pendingAside(),
  ],
  [
    "an HTML page whose sections are tables titled in their own first row",
    "s.xls",
    htmlPage([
      { rows: [...PRE, [{ v: "Posted transactions", colspan: 6 }], HEAD, ...posted] },
      { rows: [[{ v: "Pending transactions", colspan: 6 }], HEAD, hold] },
    ]),
    pendingAside(),
  ],
  ["an HTML lines table with a pending title row", "s.xls", page([...posted, [{ v: "Pending transactions", colspan: 6 }], hold]), pendingAside()],
  [
    "an HTML lines table whose pending section comes before the posted one",
    "s.xls",
    page([[{ v: "Pending transactions", colspan: 6 }], hold, [{ v: "Posted transactions", colspan: 6 }], ...posted]),
    pendingAside(),
  ],
  [
    "an HTML lines table whose posted section after the pending one repeats the header",
    "s.xls",
    page([["Pending transactions"], hold, ["Posted transactions"], HEAD, ...posted]),
    pendingAside(),
  ],
  ["an HTML page whose lines are titled with the bank that holds the account", "s.xls", htmlPage([{ rows: PRE }, { heading: "Account held with Emirates NBD", rows: [HEAD, ...posted] }]), { lines: postedWant }],
  [
    "an HTML page with two accounts' lines, the details in tables",
    "s.xls",
    htmlPage([
      { rows: [...details("1012345678901", "AED"), PRE[1]] },
      { rows: [HEAD, ...posted] },
      { rows: details("2098765432101", "USD") },
      { rows: [HEAD, ["05/01/2025", "05/01/2025", "OPENING", "", "", "2,000.00"], wire] },
    ]),
    { refused: twoAccounts },
  ],
  [
    "an HTML page with two accounts' lines, the details in text",
    "s.xls",
    htmlPage([
      { heading: "Account Number : 1012345678901 (AED)", rows: [PRE[1], HEAD, ...posted] },
      { heading: "Account Number : 2098765432101 (USD)", rows: [HEAD, wire] },
    ]),
    { refused: twoAccounts },
  ],
  [
    "an HTML page whose lines go on after page text, the header repeated",
    "s.xls",
    htmlPage([{ rows: [...PRE, HEAD, ...fourLines.slice(0, 2)] }, { heading: "Page 1 of 2", rows: [HEAD, ...fourLines.slice(2)] }]),
    fourWant,
  ],
  [
    "an HTML statement inside a page layout table",
    "s.xls",
    htmlPage([{ rows: [[{ html: "<b>Bank statement</b>" }], [{ html: htmlTable({ rows: PRE }) }], [{ html: htmlTable({ rows: [HEAD, ...posted] }) }]] }]),
    { lines: postedWant },
  ],
  [
    "an HTML page whose lines stand in a layout table's own rows, under a table of its head",
    "s.xls",
    htmlPage([{ rows: [[{ html: htmlTable({ rows: PRE }), colspan: 6 }], HEAD, ...posted] }]),
    { lines: postedWant },
  ],
  [
    "a tab-separated file with commas in its descriptions and amounts",
    "s.xlsx",
    plainText(
      [
        ...PRE,
        HEAD,
        ["05/01/2025", "05/01/2025", "POS, ACME, LLC, DUBAI, MARINA, AE", "1,234,567.00", "", "8,765,433.00"],
        ["06/01/2025", "06/01/2025", "SALARY, JAN, 2025, ACME, LLC", "", "1,000,000.00", "9,765,433.00"],
      ],
      "\t",
    ),
    { lines: [L("2025-01-05", "POS, ACME, LLC, DUBAI, MARINA, AE", 1234567, null, 8765433), L("2025-01-06", "SALARY, JAN, 2025, ACME, LLC", null, 1000000, 9765433)] },
  ],
  [
    "a semicolon file under an address block full of commas",
    "s.xlsx",
    plainText(
      [
        ["ACME TRADING LLC, OFFICE 1203, BUILDING 4, BAY SQUARE, BUSINESS BAY, DUBAI, UAE"],
        ["P.O. BOX 12345, DUBAI, UNITED ARAB EMIRATES, TEL +971 4 000 0000, FAX +971 4 000 0001"],
        ["BRANCH: MAIN, SHEIKH ZAYED ROAD, TOWER 2, FLOOR 3, DUBAI"],
        ...PRE,
        HEAD,
        ["05/01/2025", "05/01/2025", "RENT", "2.000,00", "", "8.000,00"],
        ["06/01/2025", "06/01/2025", "SALARY", "", "3.000,00", "11.000,00"],
      ],
      ";",
    ),
    { lines: postedWant },
  ],
];

const CASES: [string, string, Uint8Array, Want][] = [
  // Code pages
  ["a windows-1252 HTML page whose cell ends in an accented letter", "s.xls", page(twoLines("CAFÉ"), { charset: "windows-1252" }), twoWant("CAFÉ")],
  ["a windows-1252 HTML page that declares no charset", "s.xls", page(twoLines("CAFÉ"), { encoding: "windows-1252", declare: false }), twoWant("CAFÉ")],
  ["a UTF-16LE HTML page", "s.xls", page(twoLines("CAFÉ"), { charset: "utf-16", encoding: "utf-16le" }), twoWant("CAFÉ")],
  ["a windows-1256 (Arabic) HTML page", "s.xls", page(twoLines("تحويل راتب"), { charset: "windows-1256" }), twoWant("تحويل راتب")],
  ["a UTF-8 CSV without a byte order mark", "s.xlsx", csvFile([...PRE, HEAD, ...twoLines("تحويل راتب")]), twoWant("تحويل راتب")],
  ["a windows-1252 CSV with a euro sign", "s.xlsx", csvFile([...PRE, HEAD, ...twoLines("FX FEE €")], { encoding: "windows-1252" }), twoWant("FX FEE €")],
  ["a CSV with a blank before a quoted cell", "s.xlsx", encodeText(`${PRE.map((r) => r[0]).join("\n")}\n${HEAD.join(", ")}\n05/01/2025, 05/01/2025, "ACME, LLC", "45.00", , "9,955.00"\n06/01/2025, 06/01/2025, SALARY, , "1,000.00", "10,955.00"\n`), twoWant("ACME, LLC")],
  // Merged cells
  ["an xlsx line drawn on two merged rows", "s.xlsx", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...mergedLine], mergedRanges, "xlsx"), mergedWant],
  ["a biff8 line drawn on two merged rows", "s.xls", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...mergedLine], mergedRanges, "biff8"), mergedWant],
  [
    "an HTML line drawn on two rows spanned by its other cells",
    "s.xls",
    page([
      [span("05/01/2025"), span("05/01/2025"), "TRANSFER TO ACME TRADING LLC", span("1,500.00"), span(""), span("98,500.00")],
      ["INVOICE 2025-001 JANUARY"],
      ["06/01/2025", "06/01/2025", "CASH DEPOSIT", "", "2,000.00", "100,500.00"],
    ]),
    mergedWant,
  ],
  ["an xlsx date merged over the day's lines", "s.xlsx", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...sameDay], ["A5:A7", "B5:B7"], "xlsx"), sameDayWant],
  ["a biff8 date merged over the day's lines", "s.xls", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...sameDay], ["A5:A7", "B5:B7"], "biff8"), sameDayWant],
  [
    "an HTML date spanning the day's lines",
    "s.xls",
    page([
      [span("05/01/2025", 3), span("05/01/2025", 3), "FIRST", "100.00", "", "99,900.00"],
      ["SECOND", "200.00", "", "99,700.00"],
      ["THIRD", "", "50.00", "99,750.00"],
    ]),
    sameDayWant,
  ],
  // HTML as a spreadsheet program shows it
  [
    "an HTML page with <th> headers, a spanned preamble, entities and line breaks",
    "s.xls",
    htmlPage([
      { rows: PRE.map(([t]) => [{ v: t, colspan: 6 }]) },
      {
        rows: [
          HEAD.map((h) => ({ v: h, th: true })),
          ["05/01/2025", "05/01/2025", { html: "O&#39;BRIEN &#8211; RENT" }, { html: "1&#160;234.50" }, "", "8,765.50"],
          ["06/01/2025", "06/01/2025", { html: "<span>SALARY</span> JAN" }, "", "2,000.00", "10,765.50"],
          ["07/01/2025", "07/01/2025", { html: "NEFT<br>REF&nbsp;123" }, "15.00", "", "10,750.50"],
          ["08/01/2025", "08/01/2025", { html: "<b>AB</b>C &amp; D" }, "", "0.50", "10,751.00"],
        ],
      },
    ]),
    {
      lines: [
        L("2025-01-05", "O'BRIEN – RENT", 1234.5, null, 8765.5),
        L("2025-01-06", "SALARY JAN", null, 2000, 10765.5),
        L("2025-01-07", "NEFT REF 123", 15, null, 10750.5),
        L("2025-01-08", "ABC & D", null, 0.5, 10751),
      ],
    },
  ],
  ["an HTML spacer row under the header", "s.xls", page([[{ html: "&nbsp;", colspan: 6 }], ...posted]), { lines: postedWant }],
  [
    "an HTML page with pending transactions under their own heading",
    "s.xls",
    htmlPage([
      { rows: [...PRE, HEAD, ...posted] },
      { heading: "Pending transactions (not yet posted)", rows: [HEAD, ["07/01/2025", "07/01/2025", "CARD HOLD - ACME", "250.00", "", ""]] },
    ]),
    { lines: postedWant, setAside: [{ heading: "Pending transactions (not yet posted)", rows: 1 }] },
  ],
  // Signs
  [
    "negative debits and negative credits",
    "s.xlsx",
    csvFile([
      ...PRE,
      HEAD,
      ["05/01/2025", "05/01/2025", "CHARGE", "-120.00", "", "9,880.00"],
      ["06/01/2025", "06/01/2025", "SALARY", "", "5,000.00", "14,880.00"],
      ["07/01/2025", "07/01/2025", "FEE", "(30.00)", "", "14,850.00"],
      ["08/01/2025", "08/01/2025", "SALARY REVERSAL", "", "(5,000.00)", "9,850.00"],
      ["09/01/2025", "09/01/2025", "REFUND REVERSAL", "", "-120.00", "9,730.00"],
    ]),
    {
      lines: [L("2025-01-05", "CHARGE", 120, null, 9880), L("2025-01-06", "SALARY", null, 5000, 14880), L("2025-01-07", "FEE", 30, null, 14850)],
      skipped: [
        { row: 7, reason: 'the credit "(5,000.00)" is negative' },
        { row: 8, reason: 'the credit "-120.00" is negative' },
      ],
    },
  ],
  // Decimal marks
  [
    "a semicolon CSV with decimal commas",
    "s.xlsx",
    csvFile(
      [
        ...PRE,
        HEAD,
        ["05/01/2025", "05/01/2025", "RENT", "1.000", "", money(9000, ",")],
        ["06/01/2025", "06/01/2025", "FEE", "0,500", "", money(8999.5, ",")],
        ["07/01/2025", "07/01/2025", "SALARY", "", "2.500", money(11499.5, ",")],
      ],
      { sep: ";" },
    ),
    { lines: [L("2025-01-05", "RENT", 1000, null, 9000), L("2025-01-06", "FEE", 0.5, null, 8999.5), L("2025-01-07", "SALARY", null, 2500, 11499.5)] },
  ],
  [
    "three decimals after a point",
    "s.xlsx",
    csvFile([...PRE, HEAD, ["05/01/2025", "05/01/2025", "FEE", "1.000", "", "1,233.500"], ["06/01/2025", "06/01/2025", "INTEREST", "", "0.250", "1,233.750"]]),
    { lines: [L("2025-01-05", "FEE", 1, null, 1233.5), L("2025-01-06", "INTEREST", null, 0.25, 1233.75)] },
  ],
  [
    "amounts that read two ways in a file that does not tell",
    "s.xlsx",
    csvFile([...PRE, HEAD, ["05/01/2025", "05/01/2025", "RENT", "1.000", "", "9.000"], ["06/01/2025", "06/01/2025", "SALARY", "", "2,000", "11,000"]]),
    {
      refused: "No statement rows found in the file",
      skipped: [
        { row: 4, reason: twoWayReason("1.000") },
        { row: 5, reason: twoWayReason("2,000") },
      ],
    },
  ],
  [
    "amounts that read two ways, settled by the running balance",
    "s.xlsx",
    csvFile([
      ...PRE,
      HEAD,
      ["05/01/2025", "05/01/2025", "OPENING FEE", "5", "", "10000"],
      ["06/01/2025", "06/01/2025", "RENT", "1.000", "", "9000"],
      ["07/01/2025", "07/01/2025", "REFUND", "", "1,000", "9001"],
      ["08/01/2025", "08/01/2025", "TRANSFER", "", "2.000", "11001"],
    ]),
    {
      lines: [
        L("2025-01-05", "OPENING FEE", 5, null, 10000),
        L("2025-01-06", "RENT", 1000, null, 9000),
        L("2025-01-07", "REFUND", null, 1, 9001),
        L("2025-01-08", "TRANSFER", null, 2000, 11001),
      ],
    },
  ],
  // Dates and refusals
  [
    "dates with a time of day",
    "s.xlsx",
    csvFile([...PRE, HEAD, ["2025-01-05 14:30:00", "2025-01-05 00:00:00", "CARD", "45.00", "", "9,955.00"], ["2025-01-06 09:00:00", "2025-01-06 09:00:00", "SALARY", "", "1,000.00", "10,955.00"]]),
    twoWant("CARD"),
  ],
  [
    "a file whose every row is skipped",
    "s.xlsx",
    csvFile([...PRE, HEAD, ["01/13/2025", "01/13/2025", "US DATE", "45.00", "", "9,955.00"], ["05/01/2025", "", "NO VALUE DATE", "", "1.00", "9,956.00"]]),
    {
      refused: "No statement rows found in the file",
      skipped: [
        { row: 4, reason: 'the date "01/13/2025" cannot be read' },
        { row: 5, reason: "no value date" },
      ],
    },
  ],
];

// ---- Hidden merged values, a day's order, run-on narrations ----

// The merged line again, its hidden cells holding the values of the merge's first row; and the
// same without a balance column.
const noBalance = (rows: unknown[][]) => rows.map((r) => r.filter((_, c) => c !== 7));
const stripBalance = (w: Want): Want => ({ lines: w.lines!.map((l): Line => [...l.slice(0, 6), null] as Line) });
const filledCases = (["xlsx", "biff8"] as const).flatMap((book): [string, string, Uint8Array, Want][] => [
  [`${book === "xlsx" ? "an" : "a"} ${book} line on two merged rows whose hidden cells keep the values`, `s.${book === "xlsx" ? "xlsx" : "xls"}`, withMergedCells(filledMerges([...PREAMBLE.slice(0, 3), HEADER, ...mergedLine], mergedRanges), mergedRanges, book), mergedWant],
  [
    `${book === "xlsx" ? "an" : "a"} ${book} line on two merged rows whose hidden cells keep the values, without a balance column`,
    `s.${book === "xlsx" ? "xlsx" : "xls"}`,
    withMergedCells(filledMerges(noBalance([...PREAMBLE.slice(0, 3), HEADER, ...mergedLine]), mergedRanges.slice(0, -1)), mergedRanges.slice(0, -1), book),
    stripBalance(mergedWant),
  ],
]);
// From 10,000.00: on the 5th a salary, then a fee; on the 6th rent, then a refund.
const dayLines = {
  opening: ["04/01/2025", "04/01/2025", "OPENING", "", "10,000.00", "10,000.00"],
  salary: ["05/01/2025", "05/01/2025", "SALARY", "", "1,000.00", "11,000.00"],
  fee: ["05/01/2025", "05/01/2025", "FEE", "200.00", "", "10,800.00"],
  rent: ["06/01/2025", "06/01/2025", "RENT", "300.00", "", "10,500.00"],
  refund: ["06/01/2025", "06/01/2025", "REFUND", "", "50.00", "10,550.00"],
};
const dayWant = {
  opening: L("2025-01-04", "OPENING", null, 10000, 10000),
  salary: L("2025-01-05", "SALARY", null, 1000, 11000),
  fee: L("2025-01-05", "FEE", 200, null, 10800),
  rent: L("2025-01-06", "RENT", 300, null, 10500),
  refund: L("2025-01-06", "REFUND", null, 50, 10550),
};
// The day's balance printed once, merged over the day's lines.
const dayEnd = [
  [45661, 45661, "CR", "OPENING", null, null, 10000, 10000, null],
  [45662, 45662, "CR", "SALARY", null, null, 1000, 10800, null],
  [45662, 45662, "DR", "FEE", null, 200, null, null, null],
  [45663, 45663, "DR", "RENT", null, 300, null, 10500, null],
];
const dayEndWant: Want = { lines: [dayWant.opening, L("2025-01-05", "SALARY", null, 1000, 10800), L("2025-01-05", "FEE", 200, null, null), dayWant.rent] };
// A narration on two rows, the second holding nothing else.
const runOn = [
  [45662, 45662, "DR", "TRANSFER TO ACME TRADING LLC", null, 1500, null, 98500, "TRF"],
  [null, null, null, "INVOICE 2025-001 JANUARY", null, null, null, null, null],
  [45663, 45663, "CR", "CASH DEPOSIT", null, null, 2000, 100500, "CSH"],
];

const MORE_CASES: [string, string, Uint8Array, Want][] = [
  ...filledCases,
  ["days newest first, each day's lines oldest first", "s.xlsx", csvFile([...PRE, HEAD, dayLines.rent, dayLines.refund, dayLines.salary, dayLines.fee, dayLines.opening]), { lines: [dayWant.rent, dayWant.refund, dayWant.salary, dayWant.fee, dayWant.opening] }],
  ["a day's lines not in posting order", "s.xlsx", csvFile([...PRE, HEAD, dayLines.opening, dayLines.fee, dayLines.salary, dayLines.refund, dayLines.rent]), { lines: [dayWant.opening, dayWant.fee, dayWant.salary, dayWant.refund, dayWant.rent] }],
  ["an xlsx day-end balance merged over the day's lines", "s.xlsx", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...dayEnd], ["H6:H7"], "xlsx"), dayEndWant],
  ["a biff8 day-end balance merged over the day's lines", "s.xls", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...dayEnd], ["H6:H7"], "biff8"), dayEndWant],
  [
    "an HTML day-end balance spanning the day's lines",
    "s.xls",
    page([dayLines.opening, [...dayLines.salary.slice(0, 5), span("10,800.00")], dayLines.fee.slice(0, 5), dayLines.rent]),
    dayEndWant,
  ],
  [
    "a credit below zero between two lines",
    "s.xlsx",
    csvFile([...PRE, HEAD, dayLines.salary, ["05/01/2025", "05/01/2025", "SALARY REVERSAL", "", "-500.00", "10,500.00"], ["06/01/2025", "06/01/2025", "RENT", "300.00", "", "10,200.00"]]),
    {
      lines: [dayWant.salary, L("2025-01-06", "RENT", 300, null, 10200)],
      skipped: [{ row: 5, reason: 'the credit "-500.00" is negative' }],
      marks: [{ index: 0, previous: 11000, amount: -500, expected: 10500, found: 10500, row: 5 }],
    },
  ],
  ["an xlsx narration on two rows, nothing merged", "s.xlsx", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...runOn], [], "xlsx"), mergedWant],
  ["a biff8 narration on two rows under a merged date", "s.xls", withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...runOn], ["A5:A6", "B5:B6"], "biff8"), mergedWant],
  [
    "an HTML narration on two rows",
    "s.xls",
    page([
      ["05/01/2025", "05/01/2025", "TRANSFER TO ACME TRADING LLC", "1,500.00", "", "98,500.00"],
      ["", "", "INVOICE 2025-001 JANUARY", "", "", ""],
      ["06/01/2025", "06/01/2025", "CASH DEPOSIT", "", "2,000.00", "100,500.00"],
    ]),
    mergedWant,
  ],
];
CASES.push(...MORE_CASES);

// ---- Sections: one description of a file, written in every form it can take ----

type Piece = { rows: unknown[][] } | { title: string } | { text: string[] } | { blank: true } | { hidden: unknown[][] };
type Form = (typeof FORMS)[number];
interface SectionCase {
  pieces: Piece[];
  // What the file gives, with the row numbers of the sheet forms turned into the form's own.
  want: (row: (n: number) => number, form: Form) => Want;
  // The forms the file can be written in, when not every one.
  forms?: readonly Form[];
}
const HTML_FORMS = ["html", "html tables"] as const;
const ACCOUNT = "1012345678901";
const head = { rows: PRE };
const lines = (rows: unknown[][]) => ({ rows: [HEAD, ...rows] });
const lone = (want: Want) => () => want;
// Fourth and fifth lines, going on from fourLines' third... : a second page.
const pageOne = fourLines.slice(0, 2);
const pageTwo = fourLines.slice(2);
// Titles banks give what is not posted yet.
const UNPOSTED_TITLES = [
  "Pending transactions",
  "Uncleared items",
  "Authorised transactions not yet cleared",
  "Transactions not yet posted",
  "Items on hold",
  "Held items",
  "Unposted transactions",
  "Card authorisations",
  "Blocked amounts",
  "Earmarked funds",
  "Transactions in process",
  "Transactions awaiting posting",
  "Memo items",
  "Future dated transactions",
  "Transactions to be posted (2)",
];
// Pending titles as banks write them with a count, an amount, a colon, a date or a time.
const FIGURED_TITLES = [
  "Pending Transactions - 2 items",
  "Pending Transactions (2 items)",
  "2 Pending Transactions",
  "Pending Transactions (AED 155.75)",
  "Pending Transactions: 2",
  "Pending Transactions as at 31.05.2026 14:30",
];
// A row whose only text stands in the narration column.
const inNarration = (text: string) => [null, null, text, null, null, null];
const secondAccount = [["Account Number : 2098765432101"], ["Currency : USD"]];
const wireLines = [["05/01/2025", "05/01/2025", "OPENING", "", "", "2,000.00"], wire];
const detail = "Ref: FT2503177 Cheque held for clearing 2 days";
const remark = "Transfer to A/C No 556677889900 as instructed";
const UNSURE = "is not titled as the statement's posted lines: take it in if it is";
const BREAKS = "breaks the running balance of the statement's lines";
const NO_BALANCE = "carries no balance while the statement's lines do";
const ENDS_MET = "is not needed to carry the opening balance to the closing one";
// Rows with their balance cells emptied.
const unbalanced = (rows: unknown[][]) => rows.map((r) => [...r.slice(0, 5), ""]);
// A line after the posted ones whose balance does not follow theirs.
const broken = ["07/01/2025", "07/01/2025", "DEWA", "500.00", "", "99.00"];
const summaryRows = [
  ["Number of debits", "Total debits", "Number of credits", "Total credits"],
  ["1", "2,000.00", "1", "3,000.00"],
];

const SECTION_CASES: Record<string, SectionCase> = {
  ...Object.fromEntries(
    UNPOSTED_TITLES.map((title): [string, SectionCase] => [
      `a section titled "${title}" after the lines, without a header`,
      { pieces: [head, lines(posted), { title }, { rows: [hold] }], want: lone(pendingAside(title)) },
    ]),
  ),
  ...Object.fromEntries(
    FIGURED_TITLES.flatMap((title): [string, SectionCase][] => [
      [`a section titled "${title}" after the lines`, { pieces: [head, lines(posted), { title }, { rows: [hold] }], want: lone(pendingAside(title)) }],
      [
        `a section titled "${title}" with its header before the posted lines`,
        {
          pieces: [head, { title }, lines([hold]), { blank: true }, { title: "Posted Transactions" }, lines(posted)],
          want: lone({
            ...pendingAside(title),
            sections: [
              [title, "is titled as items not yet posted", ["CARD HOLD - ACME"]],
              ["Posted Transactions", "taken", ["RENT", "SALARY"]],
            ],
          }),
        },
      ],
    ]),
  ),
  ...Object.fromEntries(
    ["Pending Transactions", "Pending Transactions (2 items)", "Memo items"].map((title): [string, SectionCase] => [
      `a section titled "${title}" over the narration column after the lines`,
      {
        pieces: [head, lines(posted), { rows: [inNarration(title)] }, { rows: [hold] }],
        want: lone({
          ...pendingAside(title),
          sections: [
            ["", "taken", ["RENT", "SALARY"]],
            [title, "is titled as items not yet posted", ["CARD HOLD - ACME"]],
          ],
        }),
      },
    ]),
  ),
  'a section titled "Memo items" after the lines, shown as written': {
    pieces: [head, lines(posted), { title: "Memo items" }, { rows: [hold] }],
    want: lone({
      ...pendingAside("Memo items"),
      sections: [
        ["", "taken", ["RENT", "SALARY"]],
        ["Memo items", "is titled as items not yet posted", ["CARD HOLD - ACME"]],
      ],
    }),
  },
  // What the file does not say for sure, the user decides; the running balance decides what it can.
  "a section under a title that names no kind, in a file without balances": {
    pieces: [head, lines(unbalanced(posted)), { title: "Other transactions" }, { rows: unbalanced([hold]) }],
    want: lone({
      lines: postedWant.map((l): Line => [...l.slice(0, 6), null] as Line),
      setAside: [{ heading: "Other transactions", rows: 1 }],
      sections: [
        ["", "taken", ["RENT", "SALARY"]],
        ["Other transactions", `${UNSURE} (asks)`, ["CARD HOLD - ACME"]],
      ],
    }),
  },
  "a section under a title that names no kind, carrying the running balance on": {
    pieces: [head, lines(pageOne), { title: "Other transactions" }, { rows: pageTwo }],
    want: lone({ ...fourWant, sections: [["", "taken", ["RENT", "SALARY"]], ["Other transactions", "taken", ["DEWA", "REFUND"]]] }),
  },
  "a section under a title that names no kind, breaking the running balance": {
    pieces: [head, lines(posted), { title: "Other transactions" }, { rows: [broken] }],
    want: lone({ lines: postedWant, setAside: [{ heading: "Other transactions", rows: 1 }], sections: [["", "taken", ["RENT", "SALARY"]], ["Other transactions", BREAKS, ["DEWA"]]] }),
  },
  "a section under a title that names no kind, without balances where the lines have them": {
    pieces: [head, lines(posted), { title: "Other transactions" }, { rows: [hold] }],
    want: lone({ lines: postedWant, setAside: [{ heading: "Other transactions", rows: 1 }], sections: [["", "taken", ["RENT", "SALARY"]], ["Other transactions", NO_BALANCE, ["CARD HOLD - ACME"]]] }),
  },
  "a second table under a title that names no kind, carrying the running balance on": {
    pieces: [head, lines(pageOne), { blank: true }, { title: "Continued" }, lines(pageTwo)],
    want: lone({ ...fourWant, sections: [["", "taken", ["RENT", "SALARY"]], ["Continued", "taken", ["DEWA", "REFUND"]]] }),
  },
  "a second table under a title that names no kind, breaking the running balance": {
    pieces: [head, lines(posted), { blank: true }, { title: "Continued" }, lines([broken])],
    want: lone({ lines: postedWant, setAside: [{ heading: "Continued", rows: 1 }], sections: [["", "taken", ["RENT", "SALARY"]], ["Continued", BREAKS, ["DEWA"]]] }),
  },
  "a second table under a title that names no kind, in a file without balances": {
    pieces: [head, lines(unbalanced(posted)), { blank: true }, { title: "Continued" }, lines(unbalanced([hold]))],
    want: lone({
      lines: postedWant.map((l): Line => [...l.slice(0, 6), null] as Line),
      setAside: [{ heading: "Continued", rows: 1 }],
      sections: [
        ["", "taken", ["RENT", "SALARY"]],
        ["Continued", `${UNSURE} (asks)`, ["CARD HOLD - ACME"]],
      ],
    }),
  },
  ...Object.fromEntries(
    (
      [
        ["10,550.00", "taken"],
        ["11,000.00", ENDS_MET],
      ] as const
    ).map(([closing, verdict]): [string, SectionCase] => [
      `a section under a title that names no kind, the file's closing balance ${closing}`,
      {
        pieces: [{ rows: [...PRE, ["Opening Balance : 10,000.00"], ["Closing Balance", closing]] }, lines(unbalanced(posted)), { title: "Other transactions" }, { rows: unbalanced(pageTwo) }],
        want: lone({
          lines: (verdict === "taken" ? fourWant.lines! : postedWant).map((l): Line => [...l.slice(0, 6), null] as Line),
          setAside: verdict === "taken" ? [] : [{ heading: "Other transactions", rows: 2 }],
          sections: [
            ["", "taken", ["RENT", "SALARY"]],
            ["Other transactions", verdict, ["DEWA", "REFUND"]],
          ],
        }),
      },
    ]),
  ),
  "a pending section with its header before the posted lines, a blank row between": {
    pieces: [head, { title: "Pending transactions" }, lines([hold]), { blank: true }, { title: "Posted transactions" }, lines(posted)],
    want: lone(pendingAside()),
  },
  "a pending section between two runs of posted lines under one header": {
    pieces: [head, lines(pageOne), { title: "Pending transactions" }, { rows: [hold] }, { title: "Posted transactions" }, { rows: pageTwo }],
    want: lone({ ...fourWant, setAside: [{ heading: "Pending transactions", rows: 1 }] }),
  },
  "a pending title with a note under it": {
    pieces: [head, lines(posted), { title: "Pending transactions" }, { text: ["Amounts may change before the end of the day."] }, lines([hold])],
    want: lone(pendingAside()),
  },
  "two accounts stacked, the second's details right under the first's lines": {
    pieces: [head, lines(posted), { rows: secondAccount }, lines(wireLines)],
    want: lone({ refused: twoAccounts }),
  },
  "two accounts stacked, a blank row between": {
    pieces: [head, lines(posted), { blank: true }, { rows: secondAccount }, { blank: true }, lines(wireLines)],
    want: lone({ refused: twoAccounts }),
  },
  "one account written two ways, its second page headed again": {
    pieces: [head, lines(pageOne), { blank: true }, { text: ["Account No. 101-2345678-901 Page 1 of 2"] }, lines(pageTwo)],
    want: lone(fourWant),
  },
  "one account written two ways, its second page without a header": {
    pieces: [head, lines(pageOne), { blank: true }, { text: ["Account No. 101-2345678-901 Page 1 of 2"] }, { rows: pageTwo }],
    want: lone(fourWant),
  },
  "a second page without a header whose narration names an account": {
    pieces: [head, lines(pageOne), { blank: true }, { rows: [["07/01/2025", "07/01/2025", "Account No 4455667788 DEWA", "500.00", "", "10,500.00"], pageTwo[1]] }],
    want: lone({ lines: [...postedWant, L("2025-01-07", "Account No 4455667788 DEWA", 500, null, 10500), L("2025-01-08", "REFUND", null, 50, 10550)] }),
  },
  "a full-width detail row that mentions a held cheque": {
    pieces: [head, lines([fourLines[0], [{ v: detail, html: detail, colspan: 6 }], ...fourLines.slice(1)])],
    want: (row) => ({ ...fourWant, skipped: [{ row: row(5), reason: `the date "${detail.slice(0, 40)}…" cannot be read` }] }),
  },
  "rows and texts the page hides": {
    pieces: [
      head,
      lines([
        [...posted[0].slice(0, 2), { html: 'RENT<span style="display:none"> HIDDEN-REF</span>' }, ...posted[0].slice(3)],
        posted[1],
      ]),
      { hidden: [["07/01/2025", "07/01/2025", "HIDDEN LINE", "1.00", "", "10,999.00"], ["08/01/2025", "08/01/2025", "HIDDEN TOO", "1.00", "", "10,998.00"]] },
    ],
    want: lone({ lines: postedWant }),
    forms: HTML_FORMS,
  },
  "a summary without a heading after the lines": {
    pieces: [head, lines(posted), { blank: true }, { rows: summaryRows }],
    want: (row, form) =>
      form === "html tables"
        ? { lines: postedWant, setAside: [{ heading: summaryRows[0].join(" "), rows: 1 }] }
        : { lines: postedWant, skipped: [{ row: row(8), reason: `below the blank row ${row(6)} that ends the table` }] },
  },
  // A summary's heading titles a table of totals, not dated lines.
  "a summary heading over the only lines, which are dated": {
    pieces: [head, { title: "Transaction Summary" }, lines(posted)],
    want: lone({ lines: postedWant, sections: [["Transaction Summary", "taken", ["RENT", "SALARY"]]] }),
  },
  "a summary heading over a table of totals after the lines": {
    pieces: [head, lines(posted), { blank: true }, { title: "Account Summary" }, { rows: summaryRows }],
    // Its counts and totals are no dated lines the user could take in.
    want: lone({ lines: postedWant, setAside: [{ heading: "Account Summary", rows: 1 }], sections: [["", "taken", ["RENT", "SALARY"]], ["Account Summary", "is titled as a summary", []]] }),
  },
  "the account and the period in text above the lines": {
    pieces: [{ text: PRE.map((r) => r[0]) }, lines(posted)],
    want: lone({ lines: postedWant }),
  },
  "a pending section titled with its count before the posted lines": {
    pieces: [head, { title: "Pending Transactions (1)" }, lines([hold]), { blank: true }, { title: "Posted Transactions" }, lines(posted)],
    want: lone({
      ...pendingAside("Pending Transactions (1)"),
      sections: [
        ["Pending Transactions (1)", "is titled as items not yet posted", ["CARD HOLD - ACME"]],
        ["Posted Transactions", "taken", ["RENT", "SALARY"]],
      ],
    }),
  },
  "a pending section titled with a date after the lines": {
    pieces: [head, lines(posted), { title: "Pending authorisations as at 31/01/2025" }, { rows: [hold] }],
    want: lone(pendingAside("Pending authorisations as at 31/01/2025")),
  },
  "a note with a figure between a pending title and its lines": {
    pieces: [head, lines(posted), { title: "Pending Transactions" }, { text: ["Card holds are released after 7 days if not claimed"] }, lines([hold])],
    want: lone({
      ...pendingAside("Pending Transactions"),
      sections: [
        ["", "taken", ["RENT", "SALARY"]],
        ["Pending Transactions", "is titled as items not yet posted", ["CARD HOLD - ACME"]],
      ],
    }),
  },
  ...Object.fromEntries(
    ["A/C No :", "Acct No:", "Account :", "IBAN :", "Statement of Account for A/C No.", "ACCOUNT STATEMENT - A/C No:"].map((label): [string, SectionCase] => [
      `a second account labelled "${label}"`,
      { pieces: [head, lines(posted), { rows: [[`${label} 2098765432101`], ["Currency : USD"]] }, lines(wireLines)], want: lone({ refused: twoAccounts }) },
    ]),
  ),
  "a sub-account whose number holds the account's digits": {
    pieces: [head, lines(posted), { rows: [[`Account Number : ${ACCOUNT} 01`], ["Currency : USD"]] }, lines(wireLines)],
    want: lone({ refused: `The file holds the lines of 2 accounts (${ACCOUNT}, ${ACCOUNT} 01): export one account's statement at a time` }),
  },
  ...Object.fromEntries(
    (
      [
        ["in the first column", (t: string) => [t]],
        ["over the narration column", inNarration],
        ["across the table", (t: string) => [{ v: t, colspan: 6 }]],
      ] as const
    ).map(([where, row]): [string, SectionCase] => [
      `a remark ${where} inside the lines that names another account, then the header repeated`,
      {
        pieces: [head, lines([...pageOne, row(remark)]), lines(pageTwo)],
        want: (n) =>
          where === "over the narration column"
            ? { ...fourWant, lines: [...fourWant.lines!.slice(0, 1), L("2025-01-06", `SALARY ${remark}`, null, 3000, 11000), ...fourWant.lines!.slice(2)] }
            : { ...fourWant, skipped: [{ row: n(6), reason: `the date "${remark.slice(0, 40)}…" cannot be read` }] },
      },
    ]),
  ),
  "an account summary heading in the page's head text over the dated lines": {
    pieces: [{ title: "Account Summary" }, { text: PRE.map((r) => r[0]) }, lines(posted)],
    want: lone({ lines: postedWant }),
  },
  "a full-width remark without figures that mentions a held cheque": {
    pieces: [head, lines([fourLines[0], [{ v: "Cheque held for clearing", colspan: 6 }], ...fourLines.slice(1)])],
    want: lone(fourWant),
  },
  "an empty pending section before the posted lines": {
    pieces: [head, { title: "Pending Transactions" }, { text: ["There are no pending transactions"] }, { blank: true }, { title: "Posted Transactions" }, lines(posted)],
    want: lone({ lines: postedWant }),
  },
  "a pending title over nothing, a blank row, then the lines": {
    pieces: [head, { title: "Pending Transactions" }, { blank: true }, lines(posted)],
    want: lone({ lines: postedWant }),
    // A page with a table per section writes the title right above the table that follows.
    forms: ["csv", "semicolon", "tab", "xlsx", "xls", "html"],
  },
  "the account's IBAN in the head and its number on the second page": {
    pieces: [head, { text: ["IBAN : AE07 0331 0101 2345 6789 01"] }, lines(pageOne), { blank: true }, { text: ["Account No. 101-2345678-901 Page 1 of 2"] }, lines(pageTwo)],
    want: lone(fourWant),
  },
  "a note above the lines that pending items are left out": {
    pieces: [head, { text: ["Pending transactions are not included in this statement"] }, lines(posted)],
    want: lone({ lines: postedWant }),
  },
  "an account summary title above the account and the period": {
    pieces: [{ title: "Account Summary" }, head, { blank: true }, lines(posted)],
    want: lone({ lines: postedWant }),
  },
  "a header table, then the lines in a table of their month": {
    pieces: [head, { rows: [HEAD] }, { blank: true }, { title: "January 2025" }, { rows: posted }],
    want: lone({ lines: postedWant }),
  },
  "a page whose head text runs past its twelfth line": {
    pieces: [{ text: ["Emirates NBD Bank PJSC", "PO Box 777", "Deira", "Dubai", "United Arab Emirates", "Tel 600 540000", "Customer Care", "Your Branch", "Main Branch", "Customer", "ACME TRADING LLC", "PO Box 1234"] }, { text: PRE.map((r) => r[0]) }, lines(posted)],
    want: lone({ lines: postedWant }),
    forms: HTML_FORMS,
  },
  "rows the sheet or the page hides among the lines": {
    pieces: [
      head,
      lines([posted[0]]),
      {
        hidden: [
          ["06/01/2025", "06/01/2025", "HIDDEN LINE", "1.00", "", "7,999.00"],
          ["06/01/2025", "06/01/2025", "HIDDEN TOO", "1.00", "", "7,998.00"],
          ["06/01/2025", "06/01/2025", "HIDDEN BY CLASS", "1.00", "", "7,997.00"],
          ["06/01/2025", "06/01/2025", "HIDDEN UNDER THE TABLE", "1.00", "", "7,996.00"],
          ["06/01/2025", "06/01/2025", "HIDDEN BY ID", "1.00", "", "7,995.00"],
        ],
      },
      { rows: [posted[1]] },
    ],
    want: lone({ lines: postedWant, rowCounts: [2] }),
    forms: ["xlsx", ...HTML_FORMS],
  },
};

describe.each([
  ["in Node", inNode],
  ["in a worker without Buffer", inWorker],
] as const)("bank files %s", (where, parse) => {
  it("runs where it says", () => {
    if (where !== "in Node") expect(hasBuffer).toBe(false);
  });

  it.each([...CASES, ...PAGE_CASES])("%s", async (_name, fileName, bytes, want) => {
    expect(seen(await parse(bytes, fileName), want)).toEqual(wanted(want));
  });

  // Files made from one description in the ways banks vary it: the lines taken are the posted
  // ones, never a hold or another account's; a file with two accounts is refused as such.
  it("reads every variant of a file right, or refuses it with its true reason", async () => {
    await fc.assert(
      fc.asyncProperty(variantArb, async (v) => {
        const file = variantFile(v);
        expect(variantFault(file, await parse(file.bytes, file.name))).toBeNull();
      }),
      { seed: 80, numRuns: 120 },
    );
  });

  // Every section case in every form it can take: the lines, the account and the period.
  it.each(Object.entries(SECTION_CASES).flatMap(([name, c]) => (c.forms ?? FORMS).map((form) => [`${name} (${form})`, form, c] as const)))(
    "%s",
    async (_name, form, c) => {
      const file = statementFile(c.pieces, form);
      const want = c.want(file.row, form);
      const o = await parse(file.bytes, file.name);
      expect(seen(o, want)).toEqual(wanted(want));
      if (o.ok) expect([o.statement.accountNumber, o.statement.periodFrom, o.statement.periodTo]).toEqual([ACCOUNT, "2025-01-01T00:00:00.000Z", "2025-01-31T00:00:00.000Z"]);
    },
  );
});
