// The demonstration's bank records, last year's and this year's so far: a UAE trading company banking in AED, with cheque,
// TT and cash payments, customer receipts and daily cash-sales deposits, some documents attached.
import { fieldDiff } from './audit.mjs';
import { KINDS } from './kinds.mjs';
import { seedRecordDocuments } from './seed-documents.mjs';

// A small fixed generator, so every start shows the same books.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PAYEES = [
  ['Al Futtaim Trading LLC', ['Purchase of tiles - LPO 4471', 'Sanitary ware stock', 'Purchase of adhesives']],
  ['Acme Supplies', ['Office supplies', 'Packing material', 'Warehouse consumables']],
  ['Dubai Electricity & Water Authority', ['DEWA bill - warehouse', 'DEWA bill - showroom']],
  ['Etisalat', ['Internet and phone lines', 'Mobile plans - sales team']],
  ['Office Rent', ['Showroom rent - quarterly cheque', 'Warehouse rent - Al Quoz']],
  ['City Power', ['Generator maintenance', 'Electrical works - showroom']],
  ['Reliance Industries Ltd', ['Import of PVC granules', 'Polymer supply - shipment']],
  ['Tata Steel Ltd', ['Steel coils - shipment', 'Structural sections']],
  ['Freight Inward', ['Container clearing charges', 'Jebel Ali port handling']],
  ['Salary', ['Staff salaries via WPS', 'Overtime payments']],
  ['Travelling Expenses', ['Sales visit - Abu Dhabi', 'Air tickets - Mumbai supplier visit']],
  ['Printing & Stationery', ['Printing of invoices', 'Stationery for accounts']],
];
const PAYERS = [
  ['Northwind Traders', ['Northwind Traders', 'Northwind Trading FZE']],
  ['Emaar Properties PJSC', ['Emaar Properties', 'Emaar Development LLC']],
  ['Gulf Marine Services', ['Gulf Marine Services', 'GMS Offshore']],
  ['Infosys Ltd', ['Infosys Ltd', 'Infosys Dubai Branch']],
  ['Sharma Enterprises', ['Sharma Enterprises', 'Sharma Building Materials']],
  ['Interest Received', ['Emirates NBD']],
  ['Discount Received', ['Al Futtaim Trading LLC']],
];
const BANKS = ['ENBD', 'MSHQ', 'ADCB', 'FAB', 'RAK'];
const BRANCHES = ['Deira showroom', 'Al Quoz warehouse', 'Sharjah counter', 'Online orders'];

const day = (d) => d.toISOString().slice(0, 10);
const iso = (d) => `${day(d)}T00:00:00.000Z`;
const ddmmyy = (d) => `${day(d).slice(8, 10)}/${day(d).slice(5, 7)}/${day(d).slice(2, 4)}`;
const addDays = (d, n) => new Date(d.getTime() + n * 86400000);

export function seedRecords(server, store, audit) {
  const rnd = random(20240611);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const amount = (lo, hi) => Math.round((lo + rnd() * (hi - lo)) * 100) / 100;
  const admin = [...server.users.values()].find((u) => u.role === 'ADMIN') ?? null;
  const now = new Date();
  const today = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate()));
  // The books' own draws stay as they always were, so their figures do not move; the papers
  // filed with each record draw from a generator of their own.
  const docs = () => (rnd() < 0.35 && rnd(), []);
  const paperRnd = random(20241213);
  const cashier = [...server.users.values()].find((u) => u.name === 'Cashier') ?? admin;
  // The books' times of today may fall after the moment the server starts (a deposit entered at
  // 10:15, papers filed the next day): none is stamped later than a second before it, so every
  // change made from now on is stamped after what it changes.
  const latest = new Date(now.getTime() - 1000).toISOString();
  const notAhead = (time) => (time > latest ? latest : time);
  // Each record's create entry, which `lived` rewrites, without a search of the whole log.
  const created = new Map();
  const put = (k, rec) => {
    rec.createdAt = notAhead(rec.createdAt);
    const stored = store.insert(k, rec);
    const filedOn = stored.pvDate ?? stored.depDate ?? stored.date ?? stored.createdAt;
    const recent = today.getTime() - new Date(filedOn).getTime() < 30 * 86400000;
    stored.documents = seedRecordDocuments(server, k.kind, stored, { rnd: paperRnd, at: filedOn, recent });
    const entry = audit.record(admin, k, 'CREATE', stored, { diff: fieldDiff(null, stored), snapshot: stored });
    entry.createdAt = stored.createdAt;
    created.set(stored, entry);
    return stored;
  };
  const at = (d, hour, minute) => `${day(d)}T${String(hour).padStart(2, '0')}:${String(minute).padStart(2, '0')}:00.000Z`;
  // A record's life as its log tells it: entered with `entered` (some fields as they first
  // were), then each step [time, fields, user] applied at its time, ending at the record put.
  const lived = (k, rec, entered, steps) => {
    if (steps.length === 0) return;
    const first = store.patch(k, rec.id, entered).rec;
    first.updatedAt = first.createdAt;
    const create = created.get(rec);
    create.diff = fieldDiff(null, first);
    create.snapshot = structuredClone(first);
    for (const [at, fields, user] of steps.sort((a, b) => a[0].localeCompare(b[0]))) {
      const time = notAhead(at);
      const { old, rec: next } = store.patch(k, rec.id, fields);
      next.updatedAt = time;
      audit.record(user ?? admin, k, 'UPDATE', next, { diff: fieldDiff(old, next), snapshot: next }).createdAt = time;
    }
  };
  // Documents scanned the day after a record was entered, for every other record that has any.
  const lateDocuments = (rec, d, i, entered, steps) => {
    if (rec.documents.length === 0 || i % 2 === 1) return;
    entered.documents = [];
    steps.push([at(addDays(d, 1), 11, 20), { documents: rec.documents }]);
  };
  const aged = (d) => today.getTime() - d.getTime() > 20 * 86400000;
  let cheque = 104200;
  let rcheque = 310500;

  // The whole of last year, and this year up to today with as many records as its days took.
  const seedYear = (year, last) => {
    const start = new Date(Date.UTC(year, 0, 1));
    const span = Math.floor((last.getTime() - start.getTime()) / 86400000) + 1;
    const share = Math.min(1, span / 365);
    const count = (full) => Math.max(12, Math.round(full * share));
    const dates = (n) => Array.from({ length: n }, () => addDays(start, Math.floor(rnd() * span))).sort((a, b) => a - b);

    dates(count(240)).forEach((pv, i) => {
      const [favoredTo, descriptions] = pick(PAYEES);
      const paymentType = rnd() < 0.6 ? 'CHEQUE' : rnd() < 0.8 ? 'TT' : 'CASH';
      const chequeDate = paymentType === 'CHEQUE' ? addDays(pv, rnd() < 0.25 ? 15 + Math.floor(rnd() * 45) : 0) : pv;
      const realized = aged(chequeDate) && rnd() < 0.9 ? addDays(chequeDate, 1 + Math.floor(rnd() * 3)) : null;
      const cancelled = rnd() < 0.03;
      const description = pick(descriptions);
      const amt = favoredTo === 'Salary' ? amount(38000, 72000) : amount(350, 85000);
      const chequeNo = paymentType === 'TT' ? '' : String(cheque++).padStart(6, '0');
      const status = cancelled ? 'CANCELLED' : realized ? 'COMPLETED' : 'PENDING';
      const rec = put(KINDS.BANK_PAYMENT, {
        year,
        slNo: String(i + 1),
        pvNo: String(5001 + i),
        paymentType,
        pvDate: iso(pv),
        chequeNo,
        chequeDate: paymentType === 'TT' ? null : iso(chequeDate),
        bank: 'ENBD',
        ref: rnd() < 0.7 ? `INV-${year}-${String(Math.floor(rnd() * 9000) + 1000)}` : '',
        favoredTo,
        party: favoredTo,
        description,
        amount: amt,
        realizedDate: realized ? iso(realized) : null,
        status,
        pdcEntry: paymentType === 'CHEQUE' && chequeDate > pv ? 'Yes' : '',
        bankEntry: realized && !cancelled ? 'Yes' : '',
        bankReconciled: realized && !cancelled && rnd() < 0.8 ? 'Yes' : '',
        narration: `Paid to ${favoredTo} by ${paymentType === 'TT' ? 'TT' : `${paymentType.toLowerCase()} no. ${chequeNo}`} dt. ${ddmmyy(pv)} towards ${description}`,
        documents: docs(),
        createdAt: `${day(pv)}T0${5 + (i % 5)}:${String(10 + (i % 50)).padStart(2, '0')}:00.000Z`,
      });
      const entered = {};
      const steps = [];
      // Now and then a typing slip in the amount that the cashier put right the same day.
      if (i % 13 === 7) {
        entered.amount = Math.round(amt * 10) / 100;
        steps.push([at(pv, 12, 5), { amount: amt }, cashier]);
      }
      lateDocuments(rec, pv, i, entered, steps);
      if (cancelled) {
        entered.status = 'PENDING';
        steps.push([at(addDays(pv, 2), 9, 40), { status }]);
      } else if (realized) {
        Object.assign(entered, { realizedDate: null, status: 'PENDING', bankEntry: '', bankReconciled: '' });
        steps.push([at(realized, 10, 30), { realizedDate: rec.realizedDate, status, bankEntry: rec.bankEntry, bankReconciled: rec.bankReconciled }]);
      }
      lived(KINDS.BANK_PAYMENT, rec, entered, steps);
      server.rememberField({ tableId: 'bank-payments', columnId: 'description', value: description, linkedColumnId: 'favoredTo', linkedValue: favoredTo });
    });

    dates(count(190)).forEach((dep, i) => {
      const [favouredTo, parties] = pick(PAYERS);
      const paymentType = rnd() < 0.55 ? 'CHEQUE' : rnd() < 0.85 ? 'TT' : 'CASH';
      const chequeDate = addDays(dep, -Math.floor(rnd() * 4));
      const realized = aged(dep) && rnd() < 0.85 ? addDays(dep, 1 + Math.floor(rnd() * 2)) : null;
      const party = pick(parties);
      const chequeNo = paymentType === 'CHEQUE' ? String(rcheque++).padStart(6, '0') : '';
      const remarks = pick(['', '', 'Part payment', 'Against running account', 'Advance for order', 'Final settlement']);
      const rec = put(KINDS.BANK_RECEIPT, {
        year,
        slNo: String(i + 1),
        chequeNo,
        paymentType,
        bank: paymentType === 'CHEQUE' ? pick(BANKS) : '',
        chequeDate: paymentType === 'CHEQUE' ? iso(chequeDate) : null,
        favouredTo,
        ref: `SI-${String(7000 + Math.floor(rnd() * 2500))}`,
        party,
        amount: amount(500, 120000),
        depDate: iso(dep),
        realizationDate: realized ? iso(realized) : null,
        billNo: rnd() < 0.6 ? String(Math.floor(rnd() * 900) + 100) : '',
        status: realized ? 'COMPLETED' : 'PENDING',
        bankEntry: realized ? 'Yes' : '',
        bankReconciled: realized && rnd() < 0.75 ? 'Yes' : '',
        remarks,
        narration: `Received from ${party} by ${paymentType === 'CHEQUE' ? `cheque no. ${chequeNo}` : paymentType} dep. ${ddmmyy(dep)}`,
        documents: docs(),
        createdAt: `${day(dep)}T06:${String(10 + (i % 50)).padStart(2, '0')}:00.000Z`,
      });
      const entered = {};
      const steps = [];
      lateDocuments(rec, dep, i, entered, steps);
      if (realized) {
        Object.assign(entered, { realizationDate: null, status: 'PENDING', bankEntry: '', bankReconciled: '' });
        steps.push([at(realized, 10, 45), { realizationDate: rec.realizationDate, status: rec.status, bankEntry: rec.bankEntry, bankReconciled: rec.bankReconciled }]);
      }
      lived(KINDS.BANK_RECEIPT, rec, entered, steps);
      server.rememberField({ tableId: 'bank-receipts', columnId: 'party', value: party, linkedColumnId: 'favouredTo', linkedValue: favouredTo });
      if (remarks) server.rememberField({ tableId: 'bank-receipts', columnId: 'remarks', value: remarks });
    });

    // One deposit most working days, each the cash sales of the one to three days before.
    let slNo = 0;
    for (let d = start; d.getTime() <= last.getTime(); d = addDays(d, 1)) {
      if (d.getUTCDay() === 5 || rnd() < 0.2) continue;
      const back = 1 + Math.floor(rnd() * 3);
      const salesCashDate = Array.from({ length: back }, (_, j) => day(addDays(d, -(back - j)))).join(',');
      const description = `Cash sales - ${pick(BRANCHES)}`;
      const amt = amount(1800, 42000);
      const rec = put(KINDS.BANK_DEPOSIT, {
        year,
        slNo: ++slNo,
        date: iso(d),
        salesCashDate,
        description,
        amount: amt,
        narration: `Cash deposited being sales of ${salesCashDate}`,
        documents: docs(),
        createdAt: `${day(d)}T10:15:00.000Z`,
      });
      const entered = {};
      const steps = [];
      lateDocuments(rec, d, slNo, entered, steps);
      lived(KINDS.BANK_DEPOSIT, rec, entered, steps);
      server.rememberField({ tableId: 'bank-daily-deposits', columnId: 'description', value: description });
    }
  };
  seedYear(today.getUTCFullYear() - 1, new Date(Date.UTC(today.getUTCFullYear() - 1, 11, 31)));
  seedYear(today.getUTCFullYear(), today);
  // The log in the order things happened, as the server that kept it would hold it.
  server.auditLog.sort((a, b) => a.createdAt.localeCompare(b.createdAt));

  server.settings.set('dateFormat', 'dd/MM/yyyy');
  server.settings.set('maxSalesCashDateDays', '5');
  server.settings.set('requiredFields:BANK_PAYMENT', JSON.stringify({ chequeNo: ['CHEQUE'], chequeDate: ['CHEQUE'], pvNo: ['CHEQUE', 'TT', 'CASH'], pvDate: ['CHEQUE', 'TT', 'CASH'] }));
  server.settings.set('requiredFields:BANK_RECEIPT', JSON.stringify({ chequeNo: ['CHEQUE'], chequeDate: ['CHEQUE'] }));
  for (const k of Object.values(KINDS)) {
    server.pageConfigs.set(k.tableId, { tableId: k.tableId, allowSavingWithoutDocs: true, slNoConfig: { restartEveryYear: true } });
  }
  const docConfig = (kind, documentType, namingFormat, requiredFor = null) => {
    if (!server.documentConfigs.has(kind)) server.documentConfigs.set(kind, new Map());
    server.documentConfigs.get(kind).set(documentType, { id: `${kind}:${documentType}`, mainType: kind, documentType, namingFormat, isRequired: true, requiredFor });
  };
  // Every type the desk files gets a tile in the attach dialog, in the order it files them; all
  // of them are mandatory (for the payment types named), as the page settings keep them.
  docConfig('BANK_PAYMENT', 'CHEQUE_COPY', 'CHQ-{chequeNo}-{date}', 'CHEQUE');
  docConfig('BANK_PAYMENT', 'PAYMENT_VOUCHER', 'PV-{pvNo}-{date}');
  docConfig('BANK_PAYMENT', 'INVOICE', 'INV-{pvNo}-{date}');
  docConfig('BANK_RECEIPT', 'TT_COPY', 'TT-{ref}-{date}', 'TT');
  docConfig('BANK_RECEIPT', 'CHEQUE_COPY', 'RCHQ-{chequeNo}-{date}', 'CHEQUE');
  docConfig('BANK_RECEIPT', 'BILL_COPY', null);
  docConfig('BANK_RECEIPT', 'DEPOSIT SLIP', 'DEP-{id}-{date}');
  docConfig('BANK_RECEIPT', 'BANK CHEQUE SLIP', null, 'CHEQUE');
  docConfig('BANK_DEPOSIT', 'DEPOSIT_SLIP', 'DS-{id}-{date}');
  docConfig('BANK_DEPOSIT', 'CASH COUNT SLIP', null);
}
