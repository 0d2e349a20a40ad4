// The three kinds of bank record as the server keeps them: command names, the table id that
// permissions, configurations and preferences are keyed by, the entity name pushes carry, the
// stored table name that constraint errors name, and the columns a permission may allow.
import { CommandError } from '../errors.mjs';

const col = (ids) => ids.split(' ');

export const KINDS = {
  BANK_PAYMENT: {
    kind: 'BANK_PAYMENT',
    single: 'bank_payment',
    plural: 'bank_payments',
    tableId: 'bank-payments',
    tableName: 'Bank Payments',
    entity: 'BankPayment',
    numericIds: true,
    unique: ['pvNo', 'chequeNo'],
    documentTypes: ['CHEQUE_COPY', 'PAYMENT_VOUCHER', 'INVOICE', 'OTHERS'],
    columns: col('slNo pvNo paymentType pvDate chequeNo chequeDate bank ref favoredTo party description amount depDate realizedDate billNo status pdcEntry bankEntry bankReconciled documents'),
    // What a new row carries in a column its user cannot see, so such a create is not refused.
    defaults: { paymentType: 'CHEQUE', status: 'PENDING', pdcEntry: '', bankEntry: '', bankReconciled: '' },
  },
  BANK_RECEIPT: {
    kind: 'BANK_RECEIPT',
    single: 'bank_receipt',
    plural: 'bank_receipts',
    tableId: 'bank-receipts',
    tableName: 'Bank Receipts',
    entity: 'BankReceipt',
    numericIds: true,
    unique: ['chequeNo'],
    // Set only by Tally posting and its reverts, never by a create or update.
    tallyOnly: ['bankEntry', 'bankReconciled'],
    documentTypes: ['TT_COPY', 'CHEQUE_COPY', 'BILL_COPY', 'DEPOSIT SLIP', 'BANK CHEQUE SLIP', 'OTHERS'],
    columns: col('slNo chequeNo paymentType bank chequeDate favouredTo ref party amount depDate realizationDate billNo status bankEntry bankReconciled remarks documents'),
    defaults: { paymentType: 'CHEQUE' },
  },
  BANK_DEPOSIT: {
    kind: 'BANK_DEPOSIT',
    single: 'bank_daily_deposit',
    plural: 'bank_daily_deposits',
    tableId: 'bank-daily-deposits',
    tableName: 'Bank Daily Deposits',
    entity: 'BankDailyDeposit',
    // The row makes the id (a UUID) so documents can attach before the first save.
    numericIds: false,
    unique: [],
    documentTypes: ['DEPOSIT_SLIP', 'CASH COUNT SLIP'],
    columns: col('slNo date salesCashDate description amount documents'),
    defaults: {},
  },
};

const ALIASES = new Map();
for (const k of Object.values(KINDS)) {
  for (const name of [k.kind, k.entity, k.tableId]) ALIASES.set(name, k);
}
ALIASES.set('BANK_DAILY_DEPOSIT', KINDS.BANK_DEPOSIT);

// A kind named by its record kind, entity name or table id; anything else is refused.
export function kindOf(name) {
  const k = typeof name === 'string' ? ALIASES.get(name) : undefined;
  if (!k) throw new CommandError(`Unknown record kind "${name}"`, 400);
  return k;
}

export function kindOfTable(tableId) {
  const k = Object.values(KINDS).find((x) => x.tableId === tableId);
  if (!k) throw new CommandError(`Unknown table "${tableId}"`, 400);
  return k;
}

// The key a record is stored under: numbers for the server-made ids, text for the client-made ones.
export function keyOf(k, id) {
  if (id === undefined || id === null || id === '') throw new CommandError('id is required', 400);
  if (!k.numericIds) return String(id);
  const n = Number(id);
  if (!Number.isFinite(n)) throw new CommandError(`Record not found`, 404);
  return n;
}
