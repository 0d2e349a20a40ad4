// Reminder rules: each one names a record table, a schedule and a condition whose fields must be
// that table's own. Updates merge into the stored rule (the active badge sends {isActive} alone),
// and every check, the test included, is written to the rule's log. Every change is told to the
// other connections as a ReminderConfig change.
import { CommandError } from '../errors.mjs';
import { isAdmin } from '../records/rights.mjs';

// Per entity: the date fields a condition may filter on, and the fields it may find empty.
export const REMINDER_TABLES = {
  BankPayment: {
    dateFields: ['pvDate', 'chequeDate', 'realizedDate'],
    fields: ['pdcEntry', 'bankEntry', 'bankReconciled', 'status', 'narration', 'pvNo', 'chequeNo', 'description', 'favoredTo', 'realizedDate'],
  },
  BankReceipt: {
    dateFields: ['chequeDate', 'depDate', 'realizationDate'],
    fields: ['status', 'remarks', 'narration', 'billNo', 'party', 'realizationDate', 'depDate', 'chequeNo', 'favouredTo'],
  },
  BankDailyDeposit: {
    dateFields: ['date'],
    fields: ['description', 'type', 'narration', 'salesCashDate'],
  },
};
const PATTERNS = ['daily', 'weekly', 'monthly', 'custom'];
const DAYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'];
const CONDITIONS = ['NO_ENTRY_TODAY', 'INCOMPLETE_FIELD'];
const TARGETS = ['PERMISSION', 'ROLES', 'USERS'];
const ROLES = ['ADMIN', 'USER'];
const MAX_LOGS = 200;

const bad = (message) => {
  throw new CommandError(message, 400);
};
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const wholeIn = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;
const text = (v) => (typeof v === 'string' ? v.trim() : '');

// The reason a whole rule may not be stored, or null; the rule is checked after merging.
export function reminderProblem(r, userIds) {
  if (!text(r.name)) return 'Name is required';
  const table = REMINDER_TABLES[r.tableId];
  if (!table) return `Unknown table "${r.tableId}"`;
  if (!PATTERNS.includes(r.repeatPattern)) return `Unknown repeat pattern "${r.repeatPattern}"`;
  if (r.repeatPattern === 'weekly' && (!Array.isArray(r.repeatDays) || r.repeatDays.length === 0 || !r.repeatDays.every((d) => DAYS.includes(d)))) return 'repeatDays must list days of the week';
  if (r.repeatPattern === 'custom' && !wholeIn(r.customIntervalDays, 1, 3650)) return 'customIntervalDays must be a whole number of at least 1';
  if (typeof r.triggerTime !== 'string' || !/^([01]\d|2[0-3]):[0-5]\d$/.test(r.triggerTime)) return 'Trigger time must be HH:MM format';
  if (!wholeIn(r.checkWindowMinutes, 1, 1440)) return 'checkWindowMinutes must be a whole number from 1 to 1440';
  if (!CONDITIONS.includes(r.conditionType)) return `Unknown condition "${r.conditionType}"`;
  const c = r.conditionConfig;
  if (!isObject(c)) return 'conditionConfig must be an object';
  if (!table.dateFields.includes(c.dateField)) return `"${c.dateField}" is not a date field of ${r.tableId}`;
  if (r.conditionType === 'INCOMPLETE_FIELD') {
    if (!Array.isArray(c.fields) || c.fields.length === 0) return 'Select at least one field to check for incomplete field condition';
    const stranger = c.fields.find((f) => !table.fields.includes(f));
    if (stranger !== undefined) return `"${stranger}" is not a field of ${r.tableId}`;
    if (!wholeIn(c.lookbackDays, 1, 3650)) return 'lookbackDays must be a whole number of at least 1';
  }
  if (!text(r.message)) return 'Message is required';
  if (typeof r.isActive !== 'boolean') return 'isActive must be true or false';
  if (!TARGETS.includes(r.targetType)) return `Unknown target type "${r.targetType}"`;
  if (!Array.isArray(r.targetIds)) return 'targetIds must be a list';
  if (r.targetType === 'PERMISSION' && r.targetIds.length > 0) return 'targetIds must be empty for table permission';
  if (r.targetType !== 'PERMISSION' && r.targetIds.length === 0) return 'Select at least one recipient, or switch to table permission';
  if (r.targetType === 'ROLES' && !r.targetIds.every((x) => ROLES.includes(x))) return 'targetIds must be roles';
  if (r.targetType === 'USERS' && !r.targetIds.every((x) => userIds.has(String(x)))) return 'targetIds must be user ids';
  return null;
}

// Only the fields a rule has; a pattern's own field is dropped when the pattern no longer uses it.
const FIELDS = ['name', 'tableId', 'repeatPattern', 'repeatDays', 'customIntervalDays', 'triggerTime', 'checkWindowMinutes', 'conditionType', 'conditionConfig', 'message', 'isActive', 'targetType', 'targetIds'];
function tidy(r) {
  const out = {};
  for (const f of FIELDS) if (r[f] !== undefined) out[f] = structuredClone(r[f]);
  out.name = text(out.name);
  out.message = text(out.message);
  if (out.repeatPattern !== 'weekly') delete out.repeatDays;
  if (out.repeatPattern !== 'custom') delete out.customIntervalDays;
  if (out.conditionType === 'NO_ENTRY_TODAY' && isObject(out.conditionConfig)) out.conditionConfig = { dateField: out.conditionConfig.dateField };
  return out;
}

const localDay = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
// The calendar day a stored date names ("yyyy-MM-dd" or "yyyy-MM-ddT00:00:00.000Z"): its written
// day, whatever the offset after it; null when the value is no date.
export const calendarDay = (v) => (typeof v === 'string' && /^\d{4}-\d{2}-\d{2}(T|$)/.test(v) ? v.slice(0, 10) : null);
const blank = (v) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

export default function installAdminReminders(server) {
  // `now` is the checker's clock; tests may set it.
  const reminders = { configs: [], logs: new Map(), nextId: 1, nextLogId: 1, now: () => new Date() };
  server.reminders = reminders;
  const cmd = (name, fn) => server.registerCommand(name, fn, { access: 'admin' });
  const need = (user) => {
    if (!isAdmin(user)) throw new CommandError('Admin access required', 403);
  };
  const find = (id) => {
    const c = reminders.configs.find((x) => String(x.id) === String(id));
    if (!c) throw new CommandError('Reminder not found', 404);
    return c;
  };
  const userIds = () => new Set([...server.users.values()].map((u) => String(u.id)));
  const store = (rule) => {
    if (!isObject(rule)) bad('request must be an object');
    const tidied = tidy(rule);
    const problem = reminderProblem(tidied, userIds());
    if (problem) bad(problem);
    return tidied;
  };

  // What the checker finds now: {conditionMet, details}.
  const check = (c) => {
    const records = server.recordStore.list(c.tableId);
    const now = reminders.now();
    const today = localDay(now);
    const { dateField } = c.conditionConfig;
    if (c.conditionType === 'NO_ENTRY_TODAY') {
      const count = records.filter((r) => calendarDay(r[dateField]) === today).length;
      return { conditionMet: count === 0, details: { status: count === 0 ? `no ${c.tableId} entries dated today` : `${count} entries today`, count } };
    }
    const from = new Date(now);
    from.setDate(from.getDate() - c.conditionConfig.lookbackDays);
    const since = localDay(from);
    const inWindow = records.filter((r) => {
      const day = calendarDay(r[dateField]);
      return day !== null && day >= since && day <= today;
    });
    const incomplete = inWindow.filter((r) => c.conditionConfig.fields.some((f) => blank(r[f])));
    return {
      conditionMet: incomplete.length > 0,
      details: { status: incomplete.length > 0 ? `${incomplete.length} incomplete records` : 'all complete', checked: inWindow.length, incomplete: incomplete.length },
    };
  };
  const log = (c, result) => {
    const list = reminders.logs.get(c.id) ?? [];
    list.unshift({ id: reminders.nextLogId++, configId: c.id, triggered: result.conditionMet, checkedAt: new Date().toISOString(), details: result.details });
    reminders.logs.set(c.id, list.slice(0, MAX_LOGS));
  };

  cmd('get_reminder_configs', () => structuredClone(reminders.configs));
  cmd('get_reminder_config', ({ params }) => structuredClone(find(params.id)));
  const changed = (ctx, action, rule) => server.dataChanged(ctx, { type: 'ReminderConfig', action, id: rule.id, ...(action === 'delete' ? {} : { data: structuredClone(rule) }) });
  cmd('create_reminder_config', (ctx) => {
    need(ctx.conn.user);
    const rule = { id: reminders.nextId++, ...store(ctx.params.request) };
    reminders.configs.push(rule);
    changed(ctx, 'create', rule);
    return structuredClone(rule);
  });
  cmd('update_reminder_config', (ctx) => {
    const { params, conn } = ctx;
    need(conn.user);
    const c = find(params.id);
    if (!isObject(params.request)) bad('request must be an object');
    const merged = store({ ...c, ...params.request });
    for (const k of Object.keys(c)) if (k !== 'id') delete c[k];
    Object.assign(c, merged);
    changed(ctx, 'update', c);
    return structuredClone(c);
  });
  cmd('delete_reminder_config', (ctx) => {
    need(ctx.conn.user);
    const c = find(ctx.params.id);
    reminders.configs.splice(reminders.configs.indexOf(c), 1);
    reminders.logs.delete(c.id);
    changed(ctx, 'delete', c);
    return null;
  });
  cmd('get_reminder_logs', ({ params }) => {
    const c = find(params.config_id);
    const limit = wholeIn(params.limit, 1, MAX_LOGS) ? params.limit : 50;
    return structuredClone((reminders.logs.get(c.id) ?? []).slice(0, limit));
  });
  cmd('test_reminder_config', ({ params, conn }) => {
    need(conn.user);
    const c = find(params.id);
    const result = check(c);
    log(c, result);
    return { conditionMet: result.conditionMet, configName: c.name, message: c.message, details: result.details };
  });

  // Puts rules in as given, without checks ({configs}), and log entries for a rule ({logs: {id: [...]}}).
  server.registerControl('reminders', ({ configs, logs }) => {
    if (Array.isArray(configs)) reminders.configs = configs.map((c) => ({ id: c.id ?? reminders.nextId++, ...structuredClone(c) }));
    if (isObject(logs)) for (const [id, list] of Object.entries(logs)) reminders.logs.set(find(id).id, structuredClone(list));
    return structuredClone(reminders.configs);
  });

  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    const deposit = {
      name: 'Daily Deposit Entry', tableId: 'BankDailyDeposit', repeatPattern: 'daily', triggerTime: '17:30', checkWindowMinutes: 60,
      conditionType: 'NO_ENTRY_TODAY', conditionConfig: { dateField: 'date' }, message: "Please complete today's bank daily deposit entries.",
      isActive: true, targetType: 'PERMISSION', targetIds: [],
    };
    const narration = {
      name: 'Payment narrations', tableId: 'BankPayment', repeatPattern: 'weekly', repeatDays: ['mon', 'thu'], triggerTime: '10:00', checkWindowMinutes: 30,
      conditionType: 'INCOMPLETE_FIELD', conditionConfig: { dateField: 'pvDate', fields: ['narration', 'description'], lookbackDays: 7 },
      message: 'Some bank payments of the last week have no narration.', isActive: false, targetType: 'ROLES', targetIds: ['ADMIN'],
    };
    reminders.configs = [deposit, narration].map((r) => ({ id: reminders.nextId++, ...store(r) }));
    const first = reminders.configs[0];
    const yesterday = new Date(Date.now() - 86_400_000).toISOString();
    reminders.logs.set(first.id, [
      { id: reminders.nextLogId++, configId: first.id, triggered: true, checkedAt: yesterday, details: JSON.stringify({ status: 'no BankDailyDeposit entries dated today', count: 0 }) },
      { id: reminders.nextLogId++, configId: first.id, triggered: false, checkedAt: new Date(Date.now() - 2 * 86_400_000).toISOString(), details: { status: '3 entries today', count: 3 } },
    ]);
  };
}
