// Statement workbooks made in the tests with the same reader library: the bank's export layout
// (a preamble with the account and the period, then the table), as .xlsx or old binary .xls.
import * as XLSX from "@e965/xlsx";

export const HEADER = ["Date", "Value Date", "Transaction Type", "Description", "Cheque No", "Debit", "Credit", "Balance", "Transaction Code"];

// A date cell as the bank writes it: the serial number with a date format.
export const dateCell = (y, m, d) => ({ t: "n", v: (Date.UTC(y, m - 1, d) - Date.UTC(1899, 11, 30)) / 86_400_000, z: "dd-mmm-yyyy" });

export const PREAMBLE = [
  ["Account Statement"],
  ["Account Number : 1012345678901"],
  ["Period From 01-Jan-2025 to 31-Jan-2025"],
  [],
];

// Lines with serial, text and date cells, DR/CR types and each cheque form.
export const SAMPLE_LINES = [
  [45658, 45658, "DR", "CHQ PAID ACME SUPPLIES", "000123", 1250.5, null, 98749.5, "CHQ"],
  ["05-jan-2025", "05-JAN-2025", "CR", "TRANSFER FROM NORTHWIND", null, null, "9,800.00", "108,549.50", "TRF"],
  [dateCell(2025, 1, 10), dateCell(2025, 1, 10), "Debit", "DEWA BILL", 456, "310", "", 108239.5, ""],
  ["12/01/2025", "2025-01-12", "Credit", "CASH DEPOSIT", null, "-", 5000, 113239.5, null],
];

export function workbook(rows, sheetName = "Statement") {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), sheetName);
  return wb;
}

/** The workbook's bytes: bookType "xlsx" or "biff8" (the old binary .xls). */
export function toBytes(rows, bookType = "xlsx") {
  return new Uint8Array(XLSX.write(workbook(rows), { type: "buffer", bookType, compression: bookType === "xlsx" }));
}

export function sampleStatement(bookType = "xlsx", lines = SAMPLE_LINES, preamble = PREAMBLE) {
  return toBytes([...preamble, HEADER, ...lines], bookType);
}

// n generated lines from 1 Jan 2025 on, alternating debits and credits, unique per index.
// Each line's balance carries its amount, as a bank's running balance does (kept in cents).
export function generatedLines(n, start = 0) {
  const out = [];
  const cents = (i) => 10_000 + (i % 9973) * 100 + (i % 100);
  let balance = 100_000_000;
  for (let i = 0; i < start; i++) balance += i % 2 === 0 ? -cents(i) : cents(i);
  for (let i = start; i < start + n; i++) {
    const serial = 45658 + (i % 365);
    const debit = i % 2 === 0;
    const amount = cents(i) / 100;
    balance += debit ? -cents(i) : cents(i);
    out.push([serial, serial, debit ? "DR" : "CR", `LINE ${i} ${debit ? "PAYMENT TO" : "RECEIPT FROM"} PARTY ${i % 313}`, debit && i % 5 === 0 ? String(100000 + i) : null, debit ? amount : null, debit ? null : amount, balance / 100, debit ? "CHQ" : "TRF"]);
  }
  return out;
}

export function largeStatement(n, bookType = "xlsx") {
  const preamble = [["Account Statement"], ["Account Number : 1012345678901"], ["Period From 01-Jan-2025 to 31-Dec-2025"], []];
  return sampleStatement(bookType, generatedLines(n), preamble);
}

// The workbook with `count` blank rows (row elements without cells, as spreadsheet programs
// leave them) below its table and one more line after them, written straight into the sheet.
export function withBlankRows(bytes, count) {
  const zip = XLSX.CFB.read(bytes, { type: "buffer" });
  const entry = XLSX.CFB.find(zip, "/xl/worksheets/sheet1.xml");
  const xml = Buffer.from(entry.content).toString("utf8");
  const last = Number([...xml.matchAll(/<row r="(\d+)"/g)].at(-1)[1]);
  const parts = [];
  for (let r = last + 1; r <= last + count; r++) parts.push(`<row r="${r}"/>`);
  const after = last + count + 1;
  parts.push(`<row r="${after}"><c r="A${after}"><v>45660</v></c><c r="B${after}"><v>45660</v></c><c r="C${after}" t="inlineStr"><is><t>DR</t></is></c><c r="D${after}" t="inlineStr"><is><t>AFTER THE BLANKS</t></is></c><c r="F${after}"><v>5</v></c></row>`);
  const out = xml.replace("</sheetData>", parts.join("") + "</sheetData>").replace(/<dimension ref="[^"]*"\/>/, `<dimension ref="A1:I${after}"/>`);
  entry.content = Buffer.from(out, "utf8");
  entry.size = entry.content.length;
  return new Uint8Array(XLSX.CFB.write(zip, { type: "buffer", fileType: "zip", compression: false }));
}

// ---- Files that are not what their names say, and workbooks of other kinds ----

const enc = (text) => new TextEncoder().encode(text);
const csvCell = (v) => (v === null || v === undefined ? "" : /[",;\n]/.test(String(v)) ? `"${String(v).replace(/"/g, '""')}"` : String(v));

/** A CSV file (as a bank's "Excel export" may be, under a .xlsx name): rows of texts. */
export function csvFile(rows, { sep = ",", encoding = "utf-8" } = {}) {
  return encodeText(rows.map((r) => r.map(csvCell).join(sep)).join("\r\n") + "\r\n", encoding);
}

const esc = (v) => String(v).replace(/&/g, "&amp;").replace(/</g, "&lt;");
/** An HTML table saved as .xls; a cell given as { v, rowspan } spans rows. */
export function htmlTableFile(rows) {
  const tr = (r) => `<tr>${r.map((c) => (c && typeof c === "object" ? `<td rowspan="${c.rowspan}">${esc(c.v)}</td>` : `<td>${c === null || c === undefined ? "" : esc(c)}</td>`)).join("")}</tr>`;
  return enc(`<html><head><meta charset="utf-8"></head><body><table>\n${rows.map(tr).join("\n")}\n</table></body></html>`);
}

/** An HTML page saved as .xls holding several tables, each given as its rows, text between them. */
export function htmlTablesFile(tables) {
  const td = (c) => `<td>${c === null || c === undefined ? "" : esc(c)}</td>`;
  const table = (rows) => `<table>\n${rows.map((r) => `<tr>${r.map(td).join("")}</tr>`).join("\n")}\n</table>`;
  return enc(`<html><head><meta charset="utf-8"></head><body>\n${tables.map(table).join("\n<p>&nbsp;</p>\n")}\n</body></html>`);
}

/** A workbook whose sheet has the given merged ranges (as "A7:A9"). */
export function withMergedCells(rows, merges, bookType = "xlsx") {
  const wb = workbook(rows);
  wb.Sheets[wb.SheetNames[0]]["!merges"] = merges.map((m) => XLSX.utils.decode_range(m));
  return new Uint8Array(XLSX.write(wb, { type: "buffer", bookType }));
}

/** A workbook in the 1904 date system: its date cells count days from 1 January 1904. */
export function workbook1904(rows, bookType = "xlsx") {
  const wb = workbook(rows);
  wb.Workbook = { WBProps: { date1904: true } };
  return new Uint8Array(XLSX.write(wb, { type: "buffer", bookType }));
}

// A date cell at a time of day: the serial number's fraction is the time.
export const dateTimeCell = (y, m, d, hh, mm, date1904 = false) => ({
  t: "n",
  v: (Date.UTC(y, m - 1, d, hh, mm) - (date1904 ? Date.UTC(1904, 0, 1) : Date.UTC(1899, 11, 30))) / 86_400_000,
  z: "dd/mm/yyyy hh:mm",
});

// ---- Files as banks write them: code pages, merged rows, HTML pages, signs, decimal commas ----

const codePages = new Map();
/**
 * Text as bytes: "utf-8", "utf-8-bom", "utf-16le" (with its mark) or a single-byte code page
 * such as "windows-1252" or "windows-1256".
 */
export function encodeText(text, encoding = "utf-8") {
  if (encoding === "utf-8") return enc(text);
  if (encoding === "utf-8-bom") return Uint8Array.from([0xef, 0xbb, 0xbf, ...enc(text)]);
  if (encoding === "utf-16le") {
    const out = new Uint8Array(2 + text.length * 2);
    out.set([0xff, 0xfe]);
    for (let i = 0; i < text.length; i++) out.set([text.charCodeAt(i) & 0xff, text.charCodeAt(i) >> 8], 2 + i * 2);
    return out;
  }
  let map = codePages.get(encoding);
  if (!map) {
    map = new Map();
    // Node reads windows-1252 as Latin-1: its bytes 0x80 to 0x9f are given here.
    const high = "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ";
    const dec = new TextDecoder(encoding);
    for (let b = 255; b >= 0; b--) map.set(encoding === "windows-1252" && b >= 0x80 && b <= 0x9f ? high[b - 0x80] : dec.decode(Uint8Array.of(b)), b);
    codePages.set(encoding, map);
  }
  return Uint8Array.from([...text].map((ch) => {
    const b = map.get(ch);
    if (b === undefined) throw new Error(`${ch} is not in ${encoding}`);
    return b;
  }));
}

/**
 * One table of an HTML page as its markup, { heading, rows } as `htmlPage` takes them.
 * @param {{ heading?: string, rows: unknown[][] }} table
 */
export function htmlTable({ heading, rows }) {
  const inner = (c) => (c === null || c === undefined ? "" : typeof c === "object" ? (c.html ?? esc(c.v ?? "")) : esc(c));
  const td = (c) => {
    const tag = c && typeof c === "object" && c.th ? "th" : "td";
    const span = c && typeof c === "object" ? `${c.rowspan ? ` rowspan="${c.rowspan}"` : ""}${c.colspan ? ` colspan=${c.colspan}` : ""}` : "";
    return `<${tag}${span}>${inner(c)}</${tag}>`;
  };
  return `${heading ? `<h3>${esc(heading)}</h3>\n` : ""}<table border="1">\n${rows.map((r) => `  <tr>${r.map(td).join("")}</tr>`).join("\n")}\n</table>`;
}

/**
 * An HTML page saved as .xls, as a bank's "Excel" export is: tables, each { heading, rows }
 * (the heading written above the table). A cell is text, null, { html } written as it is, or
 * { v or html, rowspan, colspan, th }.
 */
export function htmlPage(tables, { charset = "utf-8", encoding = charset, declare = true } = {}) {
  const meta = declare ? `<meta http-equiv="Content-Type" content="text/html; charset=${charset}">` : "";
  return encodeText(`<html xmlns:x="urn:schemas-microsoft-com:office:excel"><head>${meta}<title>Statement</title></head><body>\n${tables.map(htmlTable).join("\n")}\n</body></html>`, encoding);
}

/** An amount as a bank prints it: two decimals, thousands grouped; mark "," gives 1.234,50. */
export function money(n, mark = ".") {
  const [whole, cents] = Math.abs(n).toFixed(2).split(".");
  return `${n < 0 ? "-" : ""}${whole.replace(/\B(?=(\d{3})+$)/g, mark === "." ? "," : ".")}${mark}${cents}`;
}

// ---- Merged ranges whose hidden cells keep the first cell's value ----

/** The rows with every cell of each range (as "D6:D7") holding its first cell's value, as some writers leave them before merging. */
export function filledMerges(rows, ranges) {
  const out = rows.map((r) => [...r]);
  for (const ref of ranges) {
    const { s, e } = XLSX.utils.decode_range(ref);
    for (let r = s.r; r <= e.r; r++) for (let c = s.c; c <= e.c; c++) out[r][c] = out[s.r][s.c];
  }
  return out;
}

// ---- One statement file described once, written in every form a bank writes it ----

// A sheet's cell as a bank's export writes it: a dd/mm/yyyy date as a date cell, an amount as a number.
function sheetCell(c) {
  if (typeof c !== "string") return c;
  const d = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(c);
  if (d) return dateCell(+d[3], +d[2], +d[1]);
  if (/^-?\d{1,3}(?:,\d{3})*\.\d{2}$/.test(c)) return Number(c.replace(/,/g, ""));
  return c;
}

/**
 * The forms a file described by its pieces is written in: "csv" (commas), "semicolon" (a
 * windows-1252 text with semicolons, as European exports are), "tab" (tab-separated, with a
 * byte-order mark), "xlsx" and "xls" (the old binary format) put every piece on rows of its own; "html" writes a page whose rows stand in
 * one table (free text between tables); "html tables" starts a table after each blank row and
 * writes titles and free text above the tables, as paragraphs.
 */
export const FORMS = ["csv", "semicolon", "tab", "xlsx", "xls", "html", "html tables"];
/** The forms written as delimited text. */
export const TEXT_FORMS = ["csv", "semicolon", "tab"];

/**
 * A statement described as pieces in file order: { rows } (cells as texts or null; for HTML a
 * cell may be { html }), { title } (a title row, or a heading), { text } (lines of free text),
 * { blank: true } (a blank row), { hidden } (rows an xlsx sheet or an HTML page hides). In the
 * xlsx and xls forms a dd/mm/yyyy text is written as a date cell and an amount as a number, as
 * banks' exports do. Gives the file's bytes and name in the form, and the row number the form
 * gives each row of the sheet forms (1 is the first, counting the rows not hidden), undefined for
 * rows it has not.
 */
export function statementFile(pieces, form) {
  const sheet = [];
  for (const p of pieces) {
    if (p.rows) sheet.push(...p.rows);
    else if (p.title !== undefined) sheet.push([p.title]);
    else if (p.text) sheet.push(...p.text.map((t) => [t]));
    else if (p.blank) sheet.push([]);
    else if (p.hidden) sheet.push(null);
  }
  const plain = (c) => (c && typeof c === "object" ? c.v : c);
  if (TEXT_FORMS.includes(form)) {
    if (pieces.some((p) => p.hidden)) throw new Error("a text file hides nothing");
    const rows = sheet.map((r) => r.map(plain));
    const bytes =
      form === "csv"
        ? csvFile(rows)
        : form === "semicolon"
          ? csvFile(rows, { sep: ";", encoding: "windows-1252" })
          : encodeText(rows.map((r) => r.map((c) => (c === null || c === undefined ? "" : String(c))).join("\t")).join("\r\n") + "\r\n", "utf-8-bom");
    return { bytes, name: form === "tab" ? "statement.xls" : "statement.xlsx", row: (n) => n };
  }
  if (form === "xlsx" || form === "xls") {
    // A sheet's hidden rows stand in it, marked hidden.
    const rows = [];
    const hidden = [];
    for (const p of pieces) {
      if (p.rows) rows.push(...p.rows);
      else if (p.title !== undefined) rows.push([p.title]);
      else if (p.text) rows.push(...p.text.map((t) => [t]));
      else if (p.blank) rows.push([]);
      else if (p.hidden) for (const r of p.hidden) hidden[rows.push(r) - 1] = { hidden: true };
    }
    const wb = workbook(rows.map((r) => r.map((c) => sheetCell(plain(c)))));
    if (hidden.length > 0) wb.Sheets[wb.SheetNames[0]]["!rows"] = hidden;
    const bytes = new Uint8Array(XLSX.write(wb, { type: "buffer", bookType: form === "xls" ? "biff8" : "xlsx", compression: form === "xlsx" }));
    // Rows of the sheet, hidden ones among them.
    const numbers = new Map();
    let at = 0;
    for (const p of pieces) {
      const n = p.rows?.length ?? p.text?.length ?? 1;
      if (p.hidden) at += p.hidden.length;
      else for (let k = 0; k < n; k++) numbers.set(numbers.size + 1, ++at);
    }
    return { bytes, name: `statement.${form}`, row: (n) => numbers.get(n) };
  }
  // HTML: rows are numbered by the tables' rows, one table under another.
  const tables = form === "html tables";
  const numbers = new Map();
  let sheetRow = 0;
  let pageRow = 0;
  const out = [];
  let table = [];
  const cell = (c) => (c === null || c === undefined ? "<td></td>" : typeof c === "object" ? `<td${c.colspan ? ` colspan="${c.colspan}"` : ""}>${c.html ?? esc(c.v)}</td>` : `<td>${esc(c)}</td>`);
  const tr = (cells, attrs = "") => `<tr${attrs}>${cells}</tr>`;
  const flush = () => {
    if (table.length > 0) out.push(`<table border="1">\n${table.join("\n")}\n</table>`);
    table = [];
  };
  const row = (html) => {
    table.push(html);
    numbers.set(++sheetRow, ++pageRow);
  };
  for (const p of pieces) {
    if (p.rows) for (const r of p.rows) row(tr(r.map(cell).join("")));
    else if (p.hidden) p.hidden.forEach((r, k) => table.push(tr(r.map(cell).join(""), [' style="display:none"', " hidden", ' class="gone"', ' class="away"', ` id="h${k}"`][k % 5])));
    else if (p.blank && tables) {
      flush();
      sheetRow++;
    } else if (p.blank) row(tr('<td colspan="6"></td>'));
    else if (p.title !== undefined && !tables) row(tr(`<td colspan="6">${esc(p.title)}</td>`));
    else {
      flush();
      for (const t of p.text ?? [p.title]) {
        out.push(`<p>${esc(t)}</p>`);
        sheetRow++;
      }
    }
  }
  flush();
  const html = `<html><head><meta charset="utf-8"><title>Statement</title><style>\n  tr.gone { display: none; }\n  table tr.away, #h4 { display: none; }\n</style></head><body>\n${out.join("\n")}\n</body></html>`;
  return { bytes: enc(html), name: "statement.xls", row: (n) => numbers.get(n) };
}
