// What needs a person: action items (the daily inbox), pending notifications, and the pushes
// NOTIFICATION, PAYMENT_ACTION_NEEDED, REMINDER_TRIGGERED and ACTION_ITEMS_CHANGED. Each goes
// only to signed-in connections whose user may see the table it is about.
import { CommandError } from '../errors.mjs';
import { fieldDiff } from '../records/audit.mjs';
import { kindOf } from '../records/kinds.mjs';

const TABLE_IDS = { BankPayment: 'bank-payments', BankReceipt: 'bank-receipts', BankDailyDeposit: 'bank-daily-deposits' };
const tableIdOf = (t) => TABLE_IDS[t] ?? t;

// An administrator sees every table; anyone else the tables of their permission entries; a
// connection without a user sees none.
export function canSeeTable(user, table) {
  if (!user) return false;
  if (user.role === 'ADMIN') return true;
  if (table === undefined || table === null || table === '') return true;
  return (user.permissions ?? []).some((p) => p?.tableId === tableIdOf(table));
}

// The calendar day an item was handled on, by the server's local clock.
const localDay = (d = new Date()) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

const aed = (n) => `AED ${Number(n ?? 0).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const ids = (params) => (Array.isArray(params.ids) ? params.ids.map(String) : []);
const limitOf = (params) => Math.max(0, Number(params.limit) || 50);

export default function installActivity(server) {
  const items = []; // {id, kind, title, body, payload, createdAt, table}
  const handled = new Map(); // `${userId}:${itemId}` -> day it was marked done
  const notifications = []; // {id, title, body, dedupKey, table, readBy: Set}
  let seq = 0;
  server.actionItems = items;
  server.pendingNotifications = notifications;

  // A push to every signed-in connection whose user passes `allowed`; `data` may depend on the user.
  const pushTo = (event, data, allowed = () => true) => {
    let n = 0;
    for (const c of server.conns.values()) {
      if (!c.authed || !c.user || c.ws.readyState !== 1 || !allowed(c.user)) continue;
      const body = typeof data === 'function' ? data(c.user) : data;
      if (body === null) continue;
      n += server.push(event, body, { to: c.id });
    }
    return n;
  };
  server.pushToReaders = pushTo;

  const addItem = ({ kind = 'NOTIFICATION', title = '', body = '', table = null, recordId = null, payload, createdAt } = {}) => {
    const item = {
      id: ++seq,
      kind,
      title,
      body,
      payload: payload ?? JSON.stringify({ ...(table ? { table } : {}), ...(recordId !== null ? { recordId } : {}) }),
      createdAt: createdAt ?? new Date().toISOString(),
      table,
    };
    items.push(item);
    return item;
  };
  const addNotification = ({ title, body = '', dedupKey = '', table = null }) => {
    const n = { id: ++seq, title, body, dedupKey, table, readBy: new Set() };
    notifications.push(n);
    return n;
  };

  const visibleItems = (user) => {
    const today = localDay();
    return items.filter((i) => canSeeTable(user, i.table) && handled.get(`${user.id}:${i.id}`) !== today);
  };
  const view = ({ table, readBy, ...rest }) => structuredClone(rest);

  const cmd = (name, fn) => server.registerCommand(name, fn);
  cmd('get_action_items', ({ conn, params }) => visibleItems(conn.user).slice(-limitOf(params)).reverse().map(view));
  // Done for today: the item returns tomorrow while it is still listed.
  cmd('clear_action_items', ({ conn, params }) => {
    const today = localDay();
    for (const id of ids(params)) if (items.some((i) => String(i.id) === id)) handled.set(`${conn.user.id}:${id}`, today);
    return null;
  });
  cmd('get_pending_notifications', ({ conn, params }) =>
    notifications.filter((n) => canSeeTable(conn.user, n.table) && !n.readBy.has(conn.user.id)).slice(0, limitOf(params)).map(view),
  );
  cmd('mark_notifications_read', ({ conn, params }) => {
    for (const id of ids(params)) notifications.find((n) => String(n.id) === id)?.readBy.add(conn.user.id);
    return null;
  });

  // ---- controls: what the server's own jobs would do ----------------------------------------
  const control = (name, fn) => server.registerControl(name, fn);
  // {kind, title, body, table?, recordId?, payload?}: a new item, announced to its readers.
  control('action-item', (b = {}) => {
    const item = addItem(b);
    pushTo('ACTION_ITEMS_CHANGED', {}, (u) => canSeeTable(u, item.table));
    return view(item);
  });
  control('action-items', () => items.map(view));
  // {title, body, dedupKey, table?, pending?}: a notice pushed now and, unless pending is false,
  // kept for the connections that catch up later.
  control('notification', (b = {}) => {
    if (typeof b.title !== 'string') throw new CommandError('title is required', 400);
    const n = b.pending === false ? null : addNotification(b);
    const sent = pushTo('NOTIFICATION', { title: b.title, body: b.body ?? '', dedupKey: b.dedupKey ?? '' }, (u) => canSeeTable(u, b.table));
    return { id: n?.id ?? null, sent };
  });
  control('pending-notifications', () => notifications.map((n) => ({ ...view(n), readBy: [...n.readBy] })));
  // {alerts: [{table, alertType, recordId, message}]}: each user hears of the tables they see.
  control('payment-alert', ({ alerts = [] } = {}) =>
    pushTo('PAYMENT_ACTION_NEEDED', (u) => {
      const mine = alerts.filter((a) => canSeeTable(u, a.table));
      return mine.length ? { alerts: mine } : null;
    }),
  );
  // {name, message, tableId?}
  control('reminder', (b = {}) => pushTo('REMINDER_TRIGGERED', { name: b.name, message: b.message, tableId: b.tableId }, (u) => canSeeTable(u, b.tableId)));

  const base = server.seed;
  server.seed = () => {
    base();
    seedActivity(server, { addItem, addNotification });
  };
}

// The demonstration's inbox: pending payments past their cheque date, a receipt to bank, a
// reminder, and a notice waiting for the first sign-in.
function seedActivity(server, { addItem, addNotification }) {
  const store = server.recordStore;
  if (!store) return;
  const year = new Date().getFullYear();
  const payments = store.list('BANK_PAYMENT', year).filter((p) => p.status !== 'REALIZED').slice(-3);
  for (const p of payments) {
    addItem({
      kind: 'PAYMENT_ACTION_NEEDED',
      title: `Cheque ${p.chequeNo ?? p.pvNo ?? p.id} to ${p.favoredTo ?? 'a supplier'}`,
      body: `Payment of ${aed(p.amount)} is still ${String(p.status ?? 'pending').toLowerCase()}; confirm it has cleared.`,
      table: 'BankPayment',
      recordId: p.id,
    });
  }
  const receipt = store.list('BANK_RECEIPT', year).filter((r) => r.status !== 'REALIZED').at(-1);
  if (receipt) {
    addItem({
      kind: 'PAYMENT_ACTION_NEEDED',
      title: `Receipt from ${receipt.favouredTo ?? 'a customer'} not realized`,
      body: `Cheque ${receipt.chequeNo ?? ''} of ${aed(receipt.amount)} is waiting to be banked.`,
      table: 'BankReceipt',
      recordId: receipt.id,
    });
  }
  addItem({ kind: 'REMINDER_TRIGGERED', title: 'Daily deposits', body: 'Yesterday has no cash deposit recorded.', table: 'BankDailyDeposit' });
  addItem({ kind: 'NOTIFICATION', title: 'Backup finished', body: 'Last night’s backup completed without errors.' });
  seedBatch(server, store, year);
  addNotification({ title: 'Reconciliation gap', body: 'Statement lines for three days last month have no match.', dedupKey: 'seed:reco-gap', table: 'BankPayment' });
  addNotification({ title: 'Cheques due', body: `${payments.length} post-dated cheques fall due this week.`, dedupKey: 'seed:pdc-due', table: 'BankPayment' });
}

// A batch in the activity history: three receipts entered together this morning, and a clerk's
// correction of one of them.
function seedBatch(server, store, year) {
  const audit = server.recordAudit;
  const users = [...server.users.values()];
  const admin = users.find((u) => u.role === 'ADMIN');
  const clerk = users.find((u) => u.role !== 'ADMIN') ?? admin;
  if (!audit || !admin) return;
  const k = kindOf('BANK_RECEIPT');
  const batchId = audit.newBatchId();
  const now = new Date();
  const date = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
  const made = [
    ['Gulf Star Trading LLC', 18250],
    ['Al Noor Hypermarket', 9640.5],
    ['Desert Rose Catering', 4310],
  ].map(([favouredTo, amount], i) => {
    const rec = store.insert(k, { year, favouredTo, amount, paymentType: 'CHEQUE', chequeNo: `77${String(i + 1).padStart(4, '0')}`, chequeDate: date, status: 'PENDING', documents: [] });
    audit.record(admin, k, 'CREATE', rec, { diff: fieldDiff(null, rec), snapshot: rec, batchId });
    return rec;
  });
  const { old, rec } = store.patch(k, made[1].id, { amount: 9460.5, bank: 'ENBD' });
  audit.record(clerk, k, 'UPDATE', rec, { diff: fieldDiff(old, rec), snapshot: rec });
}
