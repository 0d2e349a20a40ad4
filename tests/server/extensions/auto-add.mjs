// The demonstration's lines for auto add: February's statement also carries, besides cheques and
// named transfers, a transfer paid out with its bank reference, a cash deposit, cash taken at the
// counter and a card settlement nobody can classify. Added after the reconciliation's own
// demonstration, so its matches stay as they are.
export default function installAutoAddDemo(server) {
  const st = server.statements;
  if (!st) throw new Error('statements must be installed first');
  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    const year = new Date().getFullYear();
    const iso = (d) => new Date(Date.UTC(year, 1, d)).toISOString();
    const line = (d, txnType, description, amount, txnCode) => ({
      date: iso(d),
      valueDate: iso(d),
      txnType,
      description,
      chequeNo: null,
      debit: txnType === 'Debit' ? amount : null,
      credit: txnType === 'Credit' ? amount : null,
      balance: null,
      txnCode,
    });
    const february = [...st.imports.values()].find((i) => i.sourceFile === `statement-${year}-02.xlsx`);
    if (!february) return;
    const rows = [
      line(15, 'Debit', `TT TO GULF LOGISTICS LLC REF FT${year % 100}021501`, 8450, 'TT'),
      line(16, 'Credit', 'CASH DEPOSIT BRANCH 012', 12000, 'CDP'),
      line(17, 'Credit', 'CASH RECEIVED COUNTER 3', 2300, 'CSH'),
      line(18, 'Credit', 'POS SETTLEMENT 4471', 1875.4, 'POS'),
      line(19, 'Debit', 'TRANSFER TO DEWA REF IP77120', 1210.75, 'TT'),
    ];
    const lines = st.years.get(year);
    for (const r of rows) {
      const id = String(st.nextLine++);
      lines.set(id, { ...r, id, importBatchId: february.id, sourceFile: february.sourceFile, accountNumber: february.accountNumber, year, createdAt: february.createdAt });
    }
    february.rowCount += rows.length;
  };
}
