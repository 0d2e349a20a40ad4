// Tally: the settings, the copy of Tally's ledger list, voucher previews, posts and reverts of
// the flags of bank payments and receipts. No Tally runs behind it: a post always "reaches"
// Tally and gets the next voucher number of its type.
import { CommandError } from '../errors.mjs';
import { kindOf } from '../records/kinds.mjs';

// Flag kind -> the record field it sets.
const FLAG_FIELDS = { PDC_ENTRY: 'pdcEntry', BANK_ENTRY: 'bankEntry', BANK_RECO: 'bankReconciled' };
const FLAG_LABELS = { PDC_ENTRY: 'PDC entry', BANK_ENTRY: 'bank entry', BANK_RECO: 'bank reconciliation' };
const KIND_FLAGS = { BANK_PAYMENT: ['PDC_ENTRY', 'BANK_ENTRY', 'BANK_RECO'], BANK_RECEIPT: ['BANK_ENTRY', 'BANK_RECO'] };
// A flag may not be reverted while the one after it stands on it.
const REVERT_BLOCKED_BY = { PDC_ENTRY: 'BANK_ENTRY', BANK_ENTRY: 'BANK_RECO' };

const SET_WORDS = new Set(['YES', 'OK', 'Y', 'TRUE', '1']);
export const isFlagSet = (v) => v === true || (typeof v === 'string' && SET_WORDS.has(v.trim().toUpperCase()));
const present = (v) => typeof v === 'string' && v.trim() !== '';

const DEFAULT_SETTINGS = {
  enabled: false,
  baseUrl: 'http://127.0.0.1:9000',
  companyName: '',
  bankLedger: '',
  pdcLedger: '',
  cashLedger: '',
  ttChargeLedger: '',
  ttChargeAmount: 0,
  salaryChargeLedger: '',
  salaryChargeAmount: 0,
  paymentGroups: ['Sundry Creditors', 'Indirect Expenses', 'Direct Expenses', 'Duties & Taxes', 'Loans & Advances (Asset)'],
  receiptGroups: ['Sundry Debtors', 'Indirect Incomes', 'Direct Incomes'],
  extraLedgers: [],
  bankNames: [],
  reconWriteMode: 'bankersdate',
  requestTimeoutMs: 15000,
  emitBankAllocations: true,
};

// What the demonstration shows: a trading company with books in the UAE and India.
const SEED_LEDGERS = [
  ['Emirates NBD Current A/c', 'Bank Accounts', -1284500.75],
  ['Mashreq Bank A/c', 'Bank Accounts', -312040],
  ['HDFC Bank Current A/c', 'Bank Accounts', -845210.5],
  ['ICICI Bank OD A/c', 'Bank OD A/c', 225000],
  ['Cash', 'Cash-in-Hand', -18250],
  ['Petty Cash', 'Cash-in-Hand', -2400],
  ['PDC Payable', 'Current Liabilities', 96500],
  ['Acme Supplies', 'Sundry Creditors', 42750.25],
  ['City Power', 'Sundry Creditors', 3100],
  ['Al Futtaim Trading LLC', 'Sundry Creditors', 128400],
  ['Dubai Electricity & Water Authority', 'Sundry Creditors', 6420.4],
  ['Etisalat', 'Sundry Creditors', 1899],
  ['Reliance Industries Ltd', 'Sundry Creditors', 510000],
  ['Tata Steel Ltd', 'Sundry Creditors', 287350],
  ['Larsen & Toubro Ltd', 'Sundry Creditors', null],
  ['Office Rent', 'Indirect Expenses', -50400],
  ['Bank Charges', 'Indirect Expenses', -1862.5],
  ['Salary', 'Indirect Expenses', -412000],
  ['Telephone Expenses', 'Indirect Expenses', -7340],
  ['Printing & Stationery', 'Indirect Expenses', -2215],
  ['Travelling Expenses', 'Indirect Expenses', -15870],
  ['Freight Inward', 'Direct Expenses', -22400],
  ['Input VAT 5%', 'Duties & Taxes', -14260.3],
  ['TDS Payable', 'Duties & Taxes', 8400],
  ['Staff Advance - Ravi Kumar', 'Loans & Advances (Asset)', -5000],
  ['Northwind Traders', 'Sundry Debtors', -9800],
  ['Emaar Properties PJSC', 'Sundry Debtors', -245000],
  ['Gulf Marine Services', 'Sundry Debtors', -61250],
  ['Infosys Ltd', 'Sundry Debtors', -180000],
  ['Sharma Enterprises', 'Sundry Debtors', -12480],
  ['Interest Received', 'Indirect Incomes', 3420.75],
  ['Discount Received', 'Indirect Incomes', 860],
  ['Sales - Local', 'Sales Accounts', 1450000],
];

const SEED_SETTINGS = {
  enabled: true,
  companyName: 'Northstar Trading LLC',
  bankLedger: 'Emirates NBD Current A/c',
  pdcLedger: 'PDC Payable',
  cashLedger: 'Cash',
  ttChargeLedger: 'Bank Charges',
  ttChargeAmount: 26.25,
  salaryChargeLedger: 'Bank Charges',
  salaryChargeAmount: 2.1,
  bankNames: [{ code: 'ENBD', name: 'Emirates NBD' }, { code: 'MSHQ', name: 'Mashreq Bank' }],
};

// "2024-01-15", "15/01/2024", "15/01/24" or "20240115" -> "20240115"; anything else as it came.
function tallyDate(v) {
  if (!present(v)) return null;
  const s = v.trim();
  let m = /^(\d{4})-(\d{2})-(\d{2})/.exec(s);
  if (m) return `${m[1]}${m[2]}${m[3]}`;
  m = /^(\d{1,2})\/(\d{1,2})\/(\d{2}|\d{4})$/.exec(s);
  if (m) return `${m[3].length === 2 ? `20${m[3]}` : m[3]}${m[2].padStart(2, '0')}${m[1].padStart(2, '0')}`;
  return s;
}

const validDate = (v) => {
  const d = tallyDate(v);
  if (!d || !/^\d{8}$/.test(d)) return null;
  const t = new Date(`${d.slice(0, 4)}-${d.slice(4, 6)}-${d.slice(6)}T00:00:00Z`);
  return Number.isNaN(t.getTime()) || t.toISOString().slice(0, 10).replaceAll('-', '') !== d ? null : d;
};

function isPostDatedCheque(r) {
  if (String(r.paymentType ?? '').toUpperCase() !== 'CHEQUE') return false;
  const pv = validDate(r.pvDate);
  const chq = validDate(r.chequeDate);
  return !!pv && !!chq && chq > pv;
}

// Why a flag of a record may not be posted yet; null when it may.
function blockReason(kind, flag, r) {
  if (kind === 'BANK_PAYMENT') {
    const pdc = isPostDatedCheque(r);
    if (flag === 'PDC_ENTRY') return pdc ? null : 'Only a cheque payment dated before its cheque date needs a PDC entry';
    if (flag === 'BANK_ENTRY' && !pdc) {
      if (!present(r.pvDate)) return 'Add the PV date first';
      if (String(r.paymentType ?? '').toUpperCase() === 'CASH') {
        if (!present(r.chequeNo)) return 'Add the cheque / cash count no first';
        if (!present(r.chequeDate)) return 'Add the cheque date first';
      }
      return null;
    }
    if (flag === 'BANK_ENTRY') {
      if (!isFlagSet(r.pdcEntry)) return 'Post the PDC entry first';
      if (!present(r.realizedDate)) return 'Add the realized date first';
      return null;
    }
    if (flag === 'BANK_RECO') {
      if (!isFlagSet(r.bankEntry)) return 'Post the bank entry first';
      if (!present(r.realizedDate)) return 'Add the realized date first';
      return null;
    }
    return 'Unknown flag';
  }
  const realized = present(r.realizationDate) ? r.realizationDate : r.realizedDate;
  if (flag === 'BANK_ENTRY') return present(realized) ? null : 'Add the realization date first';
  if (flag === 'BANK_RECO') {
    if (!isFlagSet(r.bankEntry)) return 'Post the bank entry first';
    return present(realized) ? null : 'Add the realization date first';
  }
  return 'Unknown flag';
}

const xmlEscape = (s) => String(s ?? '').replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

const RECON_WRITE_MODES = ['off', 'bankersdate', 'bankersdate_status'];
const isTextList = (v) => Array.isArray(v) && v.every((x) => typeof x === 'string');

// The reason a settings record may not be stored, or null.
export function tallySettingsProblem(s) {
  if (typeof s.enabled !== 'boolean') return 'enabled must be true or false';
  // The address matters only while posting is on.
  if (s.enabled && s.baseUrl !== undefined) {
    let url = null;
    try {
      url = new URL(String(s.baseUrl));
    } catch {
      // not an address
    }
    if (!url || !/^https?:$/.test(url.protocol)) return 'Tally URL must be an http:// or https:// address with a port from 1 to 65535';
  }
  for (const k of ['ttChargeAmount', 'salaryChargeAmount']) {
    if (s[k] !== undefined && !(typeof s[k] === 'number' && Number.isFinite(s[k]) && s[k] >= 0)) return `${k} must be a number of 0 or more`;
  }
  if (s.requestTimeoutMs !== undefined && !(Number.isInteger(s.requestTimeoutMs) && s.requestTimeoutMs >= 1000 && s.requestTimeoutMs <= 600000)) {
    return 'requestTimeoutMs must be a whole number from 1000 to 600000';
  }
  for (const k of ['paymentGroups', 'receiptGroups', 'extraLedgers']) {
    if (s[k] !== undefined && !isTextList(s[k])) return `${k} must be a list of names`;
  }
  if (s.bankNames !== undefined) {
    const good = Array.isArray(s.bankNames) && s.bankNames.every((b) => b && typeof b.code === 'string' && typeof b.name === 'string' && b.code.trim() && b.name.trim());
    if (!good) return 'bankNames must be a list of {code, name}';
  }
  if (s.reconWriteMode !== undefined && !RECON_WRITE_MODES.includes(s.reconWriteMode)) return `Unknown reconciliation write mode: ${String(s.reconWriteMode)}`;
  if (s.emitBankAllocations !== undefined && typeof s.emitBankAllocations !== 'boolean') return 'emitBankAllocations must be true or false';
  return null;
}

export default function installTally(server) {
  const tally = {
    settings: structuredClone(DEFAULT_SETTINGS),
    ledgers: [], // [{id, name, parentGroup, closingBalance}]
    sync: { status: 'IDLE', ledgerCount: 0, finishedAt: null, error: null },
    posts: new Map(), // "KIND|id|FLAG" -> post record
    voucherNo: new Map(), // voucher type -> last number
    nextLedgerId: 1,
    nextPostId: 1,
    vouchers: [], // receipt vouchers Tally already has, for the match
  };
  server.tally = tally;

  const setLedgers = (list) => {
    tally.ledgers = list.map((l) => ({
      id: l.id ?? tally.nextLedgerId++,
      name: String(l.name),
      parentGroup: l.parentGroup ?? null,
      closingBalance: typeof l.closingBalance === 'number' ? l.closingBalance : null,
    }));
  };

  const ledgersFor = (filter) => {
    const f = typeof filter === 'object' && filter !== null ? filter.filter ?? filter.kind : filter;
    if (f === undefined || f === null || f === '') return tally.ledgers;
    const groups = { payment: tally.settings.paymentGroups, receipt: tally.settings.receiptGroups }[String(f).toLowerCase()];
    if (!groups) throw new CommandError(`Unknown ledger filter "${f}"`, 400);
    const extra = new Set(tally.settings.extraLedgers ?? []);
    return tally.ledgers.filter((l) => groups.includes(l.parentGroup) || extra.has(l.name));
  };

  // Finishes a sync of the ledger list and tells every connection.
  const syncDone = () => {
    const count = (f) => ledgersFor(f).length;
    const paymentCount = count('payment');
    const receiptCount = count('receipt');
    tally.sync = {
      status: 'OK',
      ledgerCount: tally.ledgers.length,
      paymentCount,
      receiptCount,
      otherCount: tally.ledgers.filter((l) => !ledgersFor('payment').includes(l) && !ledgersFor('receipt').includes(l)).length,
      finishedAt: new Date().toISOString(),
      error: null,
    };
    server.push('TALLY_SYNC_DONE', structuredClone(tally.sync));
    server.push('TALLY_LEDGERS_CHANGED', { ledgerCount: tally.ledgers.length });
    return structuredClone(tally.sync);
  };

  const findRecord = (request) => {
    const kind = request?.entityType;
    const flag = request?.flagKind;
    if (!KIND_FLAGS[kind]) throw new CommandError('Only bank payments and bank receipts are posted to Tally', 400);
    if (!KIND_FLAGS[kind].includes(flag)) throw new CommandError('Unknown flag', 400);
    const rec = server.records.get(kind)?.get(Number(request.entityId));
    if (!rec) throw new CommandError('Record not found', 404);
    return { kind, flag, rec, key: `${kind}|${rec.id}|${flag}` };
  };

  const party = (kind, r) => (kind === 'BANK_PAYMENT' ? r.favoredTo : r.favouredTo) ?? r.partyName ?? '';

  // The voucher a flag of a record would post, before the user's changes.
  const buildVoucher = (kind, flag, r) => {
    const s = tally.settings;
    const payee = String(party(kind, r)).trim();
    const amount = Number(r.amount) || 0;
    const payType = String(r.paymentType ?? '').toUpperCase();
    const bank = {
      transactionType: payType === 'CHEQUE' ? 'Cheque' : payType === 'TT' ? 'Inter Bank Transfer' : payType === 'CASH' ? 'Cash' : 'Others',
      instrumentNumber: r.chequeNo ?? null,
      instrumentDate: tallyDate(r.chequeDate),
      transferMode: payType === 'TT' ? 'TT' : null,
      paymentFavouring: payee || null,
      bankName: r.bankName ?? null,
      chequeCrossComment: payType === 'CHEQUE' ? 'A/c Payee' : null,
    };
    const bankLedger = payType === 'CASH' && s.cashLedger ? s.cashLedger : s.bankLedger || 'Bank';
    const v = { voucherType: kind === 'BANK_PAYMENT' ? 'Payment' : 'Receipt', lines: [], narration: null };
    const ref = r.pvNo ?? r.referenceNo ?? r.reference ?? null;
    v.reference = ref === null ? null : String(ref);
    if (flag === 'BANK_RECO') {
      // Only the bank date of the posted voucher changes.
      v.date = tallyDate(present(r.realizationDate) ? r.realizationDate : r.realizedDate);
      const posted = tally.posts.get(`${kind}|${r.id}|BANK_ENTRY`);
      v.voucherNumber = posted?.voucherNumber ?? null;
      return v;
    }
    v.voucherNumber = null;
    if (kind === 'BANK_RECEIPT') {
      v.date = tallyDate(present(r.realizationDate) ? r.realizationDate : r.realizedDate);
      v.narration = `Received from ${payee}${r.chequeNo ? ` by cheque ${r.chequeNo}` : ''}`;
      v.lines = [
        { ledger: bankLedger, amount, side: 'Debit', editable: false, billName: null, billType: null, bank: s.emitBankAllocations ? bank : null },
        { ledger: payee, amount, side: 'Credit', editable: true, billName: v.reference, billType: v.reference ? 'Agst Ref' : null, bank: null },
      ];
      return v;
    }
    const pdc = isPostDatedCheque(r);
    if (flag === 'PDC_ENTRY') {
      v.voucherType = 'Journal';
      v.date = tallyDate(r.pvDate);
      v.narration = `PDC ${r.chequeNo ?? ''} dated ${tallyDate(r.chequeDate)} to ${payee}`.replace(/\s+/g, ' ');
      v.lines = [
        { ledger: payee, amount, side: 'Debit', editable: true, billName: v.reference, billType: v.reference ? 'Agst Ref' : null, bank: null },
        { ledger: s.pdcLedger || 'PDC Payable', amount, side: 'Credit', editable: false, billName: null, billType: null, bank: null },
      ];
      return v;
    }
    v.date = tallyDate(pdc ? r.realizedDate : r.pvDate);
    v.narration = `Paid to ${payee}${r.chequeNo ? ` by ${payType === 'TT' ? 'TT' : 'cheque'} ${r.chequeNo}` : ''}`;
    const charge = payType === 'TT' && s.ttChargeLedger && Number(s.ttChargeAmount) > 0 ? Number(s.ttChargeAmount) : 0;
    v.lines = [
      pdc
        ? { ledger: s.pdcLedger || 'PDC Payable', amount, side: 'Debit', editable: false, billName: null, billType: null, bank: null }
        : { ledger: payee, amount, side: 'Debit', editable: true, billName: v.reference, billType: v.reference ? 'Agst Ref' : null, bank: null },
    ];
    if (charge) v.lines.push({ ledger: s.ttChargeLedger, amount: charge, side: 'Debit', editable: true, billName: null, billType: null, bank: null });
    v.lines.push({ ledger: bankLedger, amount: Math.round((amount + charge) * 100) / 100, side: 'Credit', editable: false, billName: null, billType: null, bank: s.emitBankAllocations ? bank : null });
    return v;
  };

  const preview = ({ kind, flag, rec, key }) => {
    const v = buildVoucher(kind, flag, rec);
    const guardErrors = [];
    const warnings = [];
    if (!tally.settings.enabled) guardErrors.push('Tally posting is disabled');
    const last = tally.posts.get(key);
    if (isFlagSet(rec[FLAG_FIELDS[flag]])) {
      guardErrors.push(`The ${FLAG_LABELS[flag]} is already posted${last?.voucherNumber ? ` as voucher ${last.voucherNumber}` : ''}`);
    } else {
      const reason = blockReason(kind, flag, rec);
      if (reason) guardErrors.push(reason);
    }
    if (flag !== 'BANK_RECO' && !String(party(kind, rec)).trim()) guardErrors.push('Add the party ledger first');
    const known = new Set(tally.ledgers.map((l) => l.name.toLowerCase()));
    for (const line of v.lines) {
      if (line.ledger && !known.has(line.ledger.toLowerCase())) warnings.push(`Ledger "${line.ledger}" is not in the synced Tally ledgers`);
    }
    if (flag === 'BANK_RECO' && !v.voucherNumber) warnings.push('No voucher number is recorded for the bank entry');
    return { flagKind: flag, ...v, warnings, willBeBlocked: guardErrors.length > 0, guardErrors, localOnly: false };
  };

  // The preview with the user's changes; throws when a change cannot be taken.
  const applyOverrides = (v, o) => {
    if (!o || typeof o !== 'object') return v;
    const out = structuredClone(v);
    if (o.date !== undefined) {
      if (!validDate(o.date) || !/^\d{8}$/.test(String(o.date))) throw new CommandError('The voucher date must be YYYYMMDD', 400);
      out.date = o.date;
    }
    for (const f of ['narration', 'reference', 'voucherNumber']) if (o[f] !== undefined) out[f] = o[f] === '' ? null : String(o[f]);
    for (const l of o.lines ?? []) {
      const line = out.lines[l.index];
      if (!line) throw new CommandError(`No voucher line ${l.index}`, 400);
      if (!line.editable) throw new CommandError(`Voucher line ${l.index} cannot be changed`, 400);
      if (l.ledger !== undefined && String(l.ledger).trim()) line.ledger = String(l.ledger).trim();
      if (l.amount !== undefined) {
        if (!(Number.isFinite(l.amount) && l.amount > 0)) throw new CommandError('A line amount must be a number greater than zero', 400);
        line.amount = l.amount;
      }
    }
    // The credit side takes up whatever the debit lines changed.
    const debit = out.lines.filter((l) => l.side === 'Debit').reduce((a, l) => a + l.amount, 0);
    const credits = out.lines.filter((l) => l.side === 'Credit');
    if (credits.length === 1) credits[0].amount = Math.round(debit * 100) / 100;
    return out;
  };

  const nextVoucherNumber = (type) => {
    const n = (tally.voucherNo.get(type) ?? 0) + 1;
    tally.voucherNo.set(type, n);
    return `${{ Payment: 'PMT', Receipt: 'RCT', Journal: 'JRN' }[type] ?? 'VCH'}/${String(n).padStart(4, '0')}`;
  };

  const requestXml = (v) =>
    `<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDATA>` +
    `<VOUCHER VCHTYPE="${xmlEscape(v.voucherType)}"><DATE>${xmlEscape(v.date)}</DATE><VOUCHERNUMBER>${xmlEscape(v.voucherNumber)}</VOUCHERNUMBER>` +
    `<NARRATION>${xmlEscape(v.narration)}</NARRATION>` +
    v.lines.map((l) => `<ALLLEDGERENTRIES.LIST><LEDGERNAME>${xmlEscape(l.ledger)}</LEDGERNAME><AMOUNT>${l.side === 'Debit' ? -l.amount : l.amount}</AMOUNT></ALLLEDGERENTRIES.LIST>`).join('') +
    `</VOUCHER></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>`;

  const changed = (ctx, kind, rec) => server.dataChanged(ctx, { key: 'tally', type: kind, action: 'update', id: rec.id, data: structuredClone(rec) });

  server.registerCommand('get_tally_settings', () => structuredClone(tally.settings));
  server.registerCommand('save_tally_settings', (ctx) => {
    const s = ctx.params.request;
    if (!s || typeof s !== 'object' || Array.isArray(s)) throw new CommandError('settings must be an object', 400);
    const problem = tallySettingsProblem(s);
    if (problem) throw new CommandError(problem, 400);
    tally.settings = { ...structuredClone(DEFAULT_SETTINGS), ...structuredClone(s) };
    server.dataChanged(ctx, { key: 'tally', type: 'TallySettings', action: 'update' });
    return null;
  }, { access: 'admin' });
  server.registerCommand('test_tally_connection', () => ({
    reachable: true,
    companyMatches: !!tally.settings.companyName,
    message: tally.settings.companyName ? `Connected to ${tally.settings.companyName}` : 'Connected; no company is set',
  }), { access: 'admin' });
  server.registerCommand('start_tally_ledger_sync', () => syncDone(), { access: 'admin' });
  server.registerCommand('get_tally_sync_status', () => structuredClone(tally.sync));
  server.registerCommand('list_tally_ledgers', ({ params }) => structuredClone(ledgersFor(params.filter)));

  server.registerCommand('tally_preview_post', ({ params }) => preview(findRecord(params.request)));

  server.registerCommand('tally_post', (ctx) => {
    const found = findRecord(ctx.params.request);
    const { kind, flag, rec, key } = found;
    const last = tally.posts.get(key);
    if (isFlagSet(rec[FLAG_FIELDS[flag]]) && last && ['SUCCESS', 'EXISTS', 'MATCHED'].includes(last.status)) {
      return { status: 'EXISTS', voucherNumber: last.voucherNumber, ledgerRow: structuredClone(rec), warnings: [], error: null };
    }
    const p = preview(found);
    if (p.willBeBlocked) {
      return { status: 'BLOCKED', voucherNumber: null, ledgerRow: null, warnings: p.warnings, error: p.guardErrors.join(' · ') };
    }
    const v = applyOverrides(p, ctx.params.request.overrides);
    if (flag !== 'BANK_RECO' && !v.voucherNumber) v.voucherNumber = nextVoucherNumber(v.voucherType);
    rec[FLAG_FIELDS[flag]] = 'Yes';
    tally.posts.set(key, {
      id: last?.id ?? tally.nextPostId++,
      flagKind: flag,
      status: 'SUCCESS',
      voucherNumber: v.voucherNumber,
      voucherDate: v.date,
      updatedAt: new Date().toISOString(),
      error: null,
      responseXml: '<RESPONSE><CREATED>1</CREATED><ALTERED>0</ALTERED><ERRORS>0</ERRORS></RESPONSE>',
      requestXml: requestXml(v),
    });
    changed(ctx, kind, rec);
    return { status: 'SUCCESS', voucherNumber: v.voucherNumber, ledgerRow: structuredClone(rec), warnings: p.warnings, error: null };
  });

  server.registerCommand('tally_revert_reconciliation', (ctx) => {
    if (ctx.params.request?.confirm !== true) throw new CommandError('Confirm the revert', 400);
    const { kind, flag, rec, key } = findRecord(ctx.params.request);
    if (!isFlagSet(rec[FLAG_FIELDS[flag]])) throw new CommandError(`The ${FLAG_LABELS[flag]} is not posted`, 409);
    const after = REVERT_BLOCKED_BY[flag];
    if (after && KIND_FLAGS[kind].includes(after) && isFlagSet(rec[FLAG_FIELDS[after]])) {
      throw new CommandError(`Revert the ${FLAG_LABELS[after]} first`, 409);
    }
    const last = tally.posts.get(key);
    const status = last?.status === 'MATCHED' ? 'MATCHED_REVERTED' : 'REVERTED';
    rec[FLAG_FIELDS[flag]] = 'No';
    const voucherNumber = last?.voucherNumber ?? null;
    tally.posts.set(key, {
      ...(last ?? { id: tally.nextPostId++, flagKind: flag, voucherDate: null, requestXml: null }),
      status,
      voucherNumber,
      updatedAt: new Date().toISOString(),
      error: null,
      responseXml: status === 'REVERTED' ? '<RESPONSE><DELETED>1</DELETED><ERRORS>0</ERRORS></RESPONSE>' : null,
    });
    changed(ctx, kind, rec);
    return { status, voucherNumber, ledgerRow: structuredClone(rec), warnings: [], error: null };
  });

  server.registerCommand('get_tally_post', ({ params }) => {
    const kind = params.request?.entityType;
    const id = Number(params.request?.entityId);
    return (KIND_FLAGS[kind] ?? []).map((f) => tally.posts.get(`${kind}|${id}|${f}`)).filter(Boolean).map((p) => structuredClone(p));
  });

  // Replaces the ledger list as a finished sync would, and tells every connection: {ledgers}.
  server.registerControl('tally-ledgers', ({ ledgers }) => {
    if (!Array.isArray(ledgers)) return structuredClone(tally.ledgers);
    setLedgers(ledgers);
    return syncDone();
  });
  // Merges into the settings: {settings}.
  server.registerControl('tally-settings', ({ settings }) => {
    if (settings && typeof settings === 'object') tally.settings = { ...tally.settings, ...structuredClone(settings) };
    return structuredClone(tally.settings);
  });
  // A post record as the server would have it, e.g. a voucher Tally already had: {entityType, entityId, flagKind, post}.
  server.registerControl('tally-post', ({ entityType, entityId, flagKind, post }) => {
    const key = `${entityType}|${Number(entityId)}|${flagKind}`;
    tally.posts.set(key, { id: tally.nextPostId++, flagKind, status: 'SUCCESS', voucherNumber: null, voucherDate: null, updatedAt: new Date().toISOString(), error: null, responseXml: null, requestXml: null, ...post });
    return structuredClone(tally.posts.get(key));
  });

  // Tally match: the receipts of a year without a bank entry against the receipt vouchers Tally
  // already has (tally.vouchers). Applying sets the bank entry and the proposed fields here only.
  const MATCH_FIELDS = ['party', 'chequeNo', 'chequeDate', 'ref', 'billNo', 'paymentType', 'bankEntry'];
  const RECEIPT = kindOf('BANK_RECEIPT');
  const compactDay = (v) => (present(v) ? String(v).slice(0, 10).replaceAll('-', '') : null);
  const summary = (r) => ({
    id: r.id,
    slNo: r.slNo ?? null,
    chequeNo: r.chequeNo ?? null,
    realizationDate: r.realizationDate ?? null,
    amount: typeof r.amount === 'number' ? r.amount : null,
    updatedAt: r.updatedAt ?? null,
    receipt: structuredClone(r),
  });
  const findVoucher = (r, used) => {
    const free = tally.vouchers.filter((v) => !used.has(v.tallyMasterId) && Number(v.amount) === Number(r.amount));
    const cheque = present(r.chequeNo) ? free.find((v) => String(v.narration ?? '').includes(r.chequeNo)) : null;
    if (cheque) return { v: cheque, tier: 'CHEQUE' };
    const byRef = present(r.ref) ? free.find((v) => v.reference === r.ref) : null;
    if (byRef) return { v: byRef, tier: 'REFERENCE' };
    const day = compactDay(r.depDate);
    const byDate = day ? free.find((v) => v.voucherDate === day) : null;
    return byDate ? { v: byDate, tier: 'AMOUNT_DATE' } : null;
  };
  const matchPreview = (year) => {
    const out = { matched: [], notFound: [], skipped: [], warnings: [] };
    if (tally.vouchers.length === 0) out.warnings.push('Tally answered no receipt vouchers for this year');
    const used = new Set();
    const receipts = server.recordStore.list(RECEIPT, year).sort((a, b) => Number(a.slNo) - Number(b.slNo));
    for (const r of receipts) {
      if (isFlagSet(r.bankEntry)) { out.skipped.push({ receipt: summary(r), reason: 'Bank entry already checked' }); continue; }
      if (String(r.paymentType ?? '').toUpperCase() === 'CASH') { out.skipped.push({ receipt: summary(r), reason: 'Cash receipt' }); continue; }
      const warnings = present(r.realizationDate) ? [] : ['No realization date'];
      const hit = findVoucher(r, used);
      if (!hit) { out.notFound.push({ receipt: summary(r), reason: 'No voucher with this cheque, reference or amount and date', warnings }); continue; }
      used.add(hit.v.tallyMasterId);
      const proposedFields = { bankEntry: 'Yes', party: hit.v.party ?? r.party ?? '' };
      const changes = Object.entries({ party: proposedFields.party, bankEntry: 'Yes', chequeNo: r.chequeNo ?? '' }).map(([field, after]) => ({
        field, before: r[field] ?? null, after, changed: String(r[field] ?? '') !== String(after),
      }));
      if (hit.tier !== 'CHEQUE' && String(r.paymentType ?? '').toUpperCase() === 'CHEQUE') warnings.push('Cheque number not found in the voucher narration');
      out.matched.push({
        receipt: summary(r),
        tier: hit.tier,
        evidence: { narrationChequeNo: hit.tier === 'CHEQUE' ? r.chequeNo : null, billNos: r.billNo || null, effectiveChequeNo: r.chequeNo || null, narrationSnippet: hit.v.narration ?? null },
        voucher: { voucherType: hit.v.voucherType, voucherNumber: hit.v.voucherNumber, voucherDate: hit.v.voucherDate, party: hit.v.party, reference: hit.v.reference, bank: hit.v.bank, tallyMasterId: hit.v.tallyMasterId, bankersDate: hit.v.bankersDate, amount: hit.v.amount },
        changes,
        warnings,
        proposedFields,
      });
    }
    return out;
  };
  server.registerCommand('preview_tally_match', ({ params }) => {
    const year = Number(params.request?.year);
    if (!Number.isInteger(year)) throw new CommandError('year must be a whole number', 400);
    return matchPreview(year);
  }, { access: 'admin' });
  server.registerCommand('confirm_tally_match', (ctx) => {
    const rows = ctx.params.request?.rows;
    if (!Array.isArray(rows)) throw new CommandError('rows must be a list', 400);
    const results = [];
    const updatedRows = [];
    for (const row of rows) {
      const rec = server.recordStore.get(RECEIPT, row?.entityId);
      if (!rec) { results.push({ status: 'FAILED', reason: 'Receipt not found' }); continue; }
      if (String(rec.updatedAt) !== String(row.previewUpdatedAt)) { results.push({ status: 'SKIPPED', reason: `Receipt ${rec.slNo} changed since the preview` }); continue; }
      if (isFlagSet(rec.bankEntry)) { results.push({ status: 'SKIPPED', reason: `Receipt ${rec.slNo} is already checked` }); continue; }
      const proposed = row.proposedFields && typeof row.proposedFields === 'object' ? row.proposedFields : {};
      const changes = Object.fromEntries(Object.entries(proposed).filter(([f]) => MATCH_FIELDS.includes(f)));
      changes.bankEntry = 'Yes';
      let stored;
      try {
        stored = server.recordStore.patch(RECEIPT, rec.id, changes).rec;
      } catch (e) {
        results.push({ status: 'FAILED', reason: e.message });
        continue;
      }
      const key = `BANK_RECEIPT|${rec.id}|BANK_ENTRY`;
      tally.posts.set(key, { id: tally.posts.get(key)?.id ?? tally.nextPostId++, flagKind: 'BANK_ENTRY', status: 'MATCHED', voucherNumber: row.voucherNumber ?? null, voucherDate: row.voucherDate ?? null, updatedAt: new Date().toISOString(), error: null, responseXml: null, requestXml: null });
      changed(ctx, 'BANK_RECEIPT', stored);
      results.push({ status: 'APPLIED', reason: null });
      updatedRows.push(structuredClone(stored));
    }
    return { results, updatedRows };
  }, { access: 'admin' });
  // Tally's receipt vouchers the match reads: {vouchers} replaces them; without, the list.
  server.registerControl('tally-vouchers', ({ vouchers }) => {
    if (Array.isArray(vouchers)) tally.vouchers = structuredClone(vouchers);
    return structuredClone(tally.vouchers);
  });

  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    tally.settings = { ...tally.settings, ...structuredClone(SEED_SETTINGS) };
    setLedgers(SEED_LEDGERS.map(([name, parentGroup, closingBalance]) => ({ name, parentGroup, closingBalance })));
    // Tally already has vouchers for two of every three unchecked cheque and TT receipts.
    const open = [...server.records.get('BANK_RECEIPT').values()].filter((r) => !isFlagSet(r.bankEntry) && r.paymentType !== 'CASH');
    tally.vouchers = open.filter((_, i) => i % 3 !== 2).map((r, i) => ({
      voucherType: 'Receipt',
      voucherNumber: `RCT/T${String(i + 1).padStart(4, '0')}`,
      voucherDate: compactDay(r.depDate),
      party: r.favouredTo,
      reference: i % 2 === 0 ? r.ref : null,
      bank: tally.settings.bankLedger || 'Bank',
      tallyMasterId: String(90000 + i),
      bankersDate: compactDay(r.realizationDate),
      amount: r.amount,
      narration: r.paymentType === 'CHEQUE' && i % 4 !== 1 ? `Chq ${r.chequeNo} received from ${r.party}` : `Received from ${r.party}`,
    }));
    tally.sync = { status: 'OK', ledgerCount: tally.ledgers.length, finishedAt: new Date().toISOString(), error: null };
  };
}
