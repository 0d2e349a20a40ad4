// Bank statement lines and their imports. Lines are kept per year (the year of the value date)
// with their id, import, account, dates, amounts, type, cheque and description; reconciliation
// builds on `server.statements`.
import crypto from 'node:crypto';

import { CommandError } from '../errors.mjs';

const TYPES = new Set(['Debit', 'Credit']);
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,3})?Z$/;
const MAX_FILE_BYTES = 256 * 1024 * 1024;

const cents = (n) => (typeof n === 'number' && Number.isFinite(n) ? Math.round(n * 100) : null);
const day = (iso) => iso.slice(0, 10);
const text = (v) => (typeof v === 'string' ? v : null);
const amount = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

// Checks one line as the page sends it; answers the fields the server keeps.
function checkLine(row, i) {
  const bad = (what) => new CommandError(`Line ${i + 1}: ${what}`, 400);
  if (!row || typeof row !== 'object' || Array.isArray(row)) throw bad('not a statement line');
  for (const f of ['date', 'valueDate']) {
    if (typeof row[f] !== 'string' || !ISO.test(row[f]) || Number.isNaN(Date.parse(row[f]))) throw bad(`${f} must be an ISO date in UTC`);
  }
  if (!TYPES.has(row.txnType)) throw bad('txnType must be Debit or Credit');
  if (typeof row.description !== 'string' || !row.description.trim()) throw bad('description is required');
  for (const f of ['debit', 'credit', 'balance']) {
    if (row[f] !== null && row[f] !== undefined && amount(row[f]) === null) throw bad(`${f} must be a number or null`);
  }
  return {
    date: row.date,
    valueDate: row.valueDate,
    txnType: row.txnType,
    description: row.description.trim(),
    chequeNo: text(row.chequeNo),
    debit: amount(row.debit),
    credit: amount(row.credit),
    balance: amount(row.balance),
    txnCode: text(row.txnCode),
  };
}

function checkRows(rows) {
  if (!Array.isArray(rows)) throw new CommandError('rows must be a list of statement lines', 400);
  return rows.map(checkLine);
}

// Two lines are the same bank entry when day, type, amounts (in cents), cheque, balance and
// description agree. The account is not compared: the duplicate check has no account.
export function lineKey(l) {
  return [day(l.valueDate), day(l.date), l.txnType, cents(l.debit), cents(l.credit), cents(l.balance), l.chequeNo ?? '', l.description.replace(/\s+/g, ' ').toUpperCase()].join('|');
}

export default function installStatements(server) {
  const st = {
    years: new Map(), // year -> Map(id -> line)
    imports: new Map(), // id -> import
    nextLine: 1,
  };
  server.statements = st;

  st.allLines = () => [...st.years.values()].flatMap((m) => [...m.values()]);
  st.linesOf = (year) => (year === null || year === undefined ? st.allLines() : [...(st.years.get(Number(year))?.values() ?? [])]);
  st.findLine = (id) => {
    for (const m of st.years.values()) if (m.has(String(id))) return m.get(String(id));
    return undefined;
  };
  const keyCounts = () => {
    const counts = new Map();
    for (const l of st.allLines()) counts.set(lineKey(l), (counts.get(lineKey(l)) ?? 0) + 1);
    return counts;
  };
  // Indexes of the rows already held: a key held k times makes its first k occurrences duplicates.
  st.duplicateIndexes = (rows) => {
    const held = keyCounts();
    const seen = new Map();
    const dups = [];
    rows.forEach((r, i) => {
      const k = lineKey(r);
      const n = seen.get(k) ?? 0;
      seen.set(k, n + 1);
      if (n < (held.get(k) ?? 0)) dups.push(i);
    });
    return dups;
  };

  // Stores the new lines of one statement file; answers {added, skipped, statementImport}.
  st.importLines = ({ rows, sourceFile, fileData, meta, user }) => {
    const dups = new Set(st.duplicateIndexes(rows));
    const now = new Date().toISOString();
    const imp = {
      id: crypto.randomUUID(),
      sourceFile,
      accountNumber: text(meta?.accountNumber),
      periodFrom: text(meta?.periodFrom),
      periodTo: text(meta?.periodTo),
      rowCount: 0,
      createdBy: user?.name ?? null,
      createdAt: now,
      storedFile: fileData ? server.storeFile(sourceFile, fileData) : null,
    };
    const added = [];
    rows.forEach((r, i) => {
      if (dups.has(i)) return;
      const year = Number(r.valueDate.slice(0, 4));
      const line = { ...r, id: String(st.nextLine++), importBatchId: imp.id, sourceFile, accountNumber: imp.accountNumber, year, createdAt: now };
      if (!st.years.has(year)) st.years.set(year, new Map());
      st.years.get(year).set(line.id, line);
      added.push(line);
    });
    imp.rowCount = added.length;
    st.imports.set(imp.id, imp);
    return { added, skipped: dups.size, statementImport: imp };
  };

  const publicImport = ({ storedFile, ...rest }) => structuredClone(rest);

  server.registerCommand('preview_bank_statement_import', ({ params }) => {
    const rows = checkRows(params.rows);
    const duplicates = st.duplicateIndexes(rows);
    return { duplicates, newCount: rows.length - duplicates.length, duplicateCount: duplicates.length };
  });

  server.registerCommand('import_bank_statement', (ctx) => {
    const { params, conn } = ctx;
    const rows = checkRows(params.rows);
    if (typeof params.sourceFile !== 'string' || !params.sourceFile.trim()) throw new CommandError('sourceFile is required', 400);
    const data = params.fileData;
    if (!Array.isArray(data) || data.length > MAX_FILE_BYTES || !data.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) {
      throw new CommandError('fileData must be a list of byte values', 400);
    }
    const meta = params.meta && typeof params.meta === 'object' ? params.meta : {};
    const { added, skipped, statementImport } = st.importLines({
      rows,
      sourceFile: params.sourceFile.split(/[\\/]/).pop(),
      fileData: Uint8Array.from(data),
      meta,
      user: conn.user,
    });
    server.dataChanged(ctx, { type: 'BankStatement', action: 'import', data: structuredClone(added), statementImport: publicImport(statementImport) });
    return { added: structuredClone(added), skipped };
  });

  server.registerCommand('get_bank_statements', ({ params }) =>
    st.linesOf(params.year).map((l) => ({ statement: structuredClone(l), link: null })));
  server.registerCommand('get_statement_imports', () => [...st.imports.values()].map(publicImport));

  // Lines held: {year?}.
  server.registerControl('statement-lines', ({ year } = {}) => structuredClone(st.linesOf(year)));
  // Forgets a year's lines and the imports that brought them, as before any import: {year}.
  server.registerControl('forget-statement-year', ({ year }) => {
    const lines = st.linesOf(Number(year));
    st.years.delete(Number(year));
    for (const l of lines) st.imports.delete(l.importBatchId);
    return lines.length;
  });

  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    // Two months of the current year with a week between them that no statement covers.
    const year = new Date().getFullYear();
    const iso = (m, d) => new Date(Date.UTC(year, m - 1, d)).toISOString();
    const parties = ['ACME SUPPLIES', 'CITY POWER', 'OFFICE RENT', 'DEWA', 'ETISALAT', 'AL FUTTAIM TRADING'];
    const payers = ['NORTHWIND TRADERS', 'EMAAR PROPERTIES', 'GULF MARINE SERVICES', 'INFOSYS LTD'];
    for (const [month, from, to] of [[1, 1, 31], [2, 8, 28]]) {
      const rows = [];
      let balance = 250000;
      for (let d = from; d <= to; d++) {
        if (d % 3 === 0) continue;
        const credit = d % 4 === 1;
        const amt = credit ? 1500 + d * 137.25 : 300 + d * 41.5;
        balance += credit ? amt : -amt;
        rows.push({
          date: iso(month, d),
          valueDate: iso(month, d),
          txnType: credit ? 'Credit' : 'Debit',
          description: credit ? `TRANSFER FROM ${payers[d % payers.length]}` : d % 5 === 0 ? 'BANK CHARGES' : `CHQ PAID ${parties[d % parties.length]}`,
          chequeNo: !credit && d % 5 !== 0 ? String(100200 + d + month * 40) : null,
          debit: credit ? null : Math.round(amt * 100) / 100,
          credit: credit ? Math.round(amt * 100) / 100 : null,
          balance: Math.round(balance * 100) / 100,
          txnCode: credit ? 'TRF' : d % 5 === 0 ? 'CHG' : 'CHQ',
        });
      }
      st.importLines({
        rows,
        sourceFile: `statement-${year}-${String(month).padStart(2, '0')}.xlsx`,
        fileData: null,
        meta: { periodFrom: iso(month, from), periodTo: iso(month, to), accountNumber: '1012345678901' },
        user: { name: 'Admin' },
      });
    }
  };
}
