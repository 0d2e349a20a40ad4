// The values the settings page writes are checked before the settings store (records/settings.mjs)
// keeps them: a sales-cash limit of 1-365 days, one of the eight date formats, and required-field
// rules as the JSON text of an object.
import { CommandError } from '../errors.mjs';

export const DATE_FORMATS = ['dd/MM/yy', 'dd/MM/yyyy', 'dd-MM-yy', 'dd-MM-yyyy', 'yy/MM/dd', 'yy-MM-dd', 'yyyy/MM/dd', 'yyyy-MM-dd'];

// Answers the reason a text value may not be stored under the key, or null.
export function settingProblem(key, value) {
  if (typeof value !== 'string') return null; // the store refuses it with its own message
  if (key === 'maxSalesCashDateDays') {
    const n = /^\d{1,3}$/.test(value) ? Number(value) : NaN;
    return n >= 1 && n <= 365 ? null : 'Please enter a value between 1 and 365';
  }
  if (key === 'dateFormat') return DATE_FORMATS.includes(value) ? null : `Unknown date format: ${value}`;
  if (typeof key === 'string' && key.startsWith('requiredFields:')) {
    try {
      const parsed = JSON.parse(value);
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return null;
    } catch {
      // falls through
    }
    return 'requiredFields must be the JSON text of an object';
  }
  return null;
}

export default function installAdminSettings(server) {
  const store = server.commands.get('save_app_setting');
  if (!store) throw new Error('the settings store must be installed first');
  server.registerCommand('save_app_setting', (ctx) => {
    // Rights first, as the store checks them: a non-administrator learns nothing about values.
    if (ctx.conn.user?.role === 'ADMIN') {
      const problem = settingProblem(ctx.params.key, ctx.params.request?.value);
      if (problem) throw new CommandError(problem, 400);
    }
    return store.handler(ctx);
  }, { access: store.access });

  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    server.settings.set('maxSalesCashDateDays', '7');
    server.settings.set('dateFormat', 'dd/MM/yyyy');
  };

  // Reads or sets application settings directly: {values?} merges, answers every key.
  server.registerControl('app-settings', ({ values }) => {
    if (values && typeof values === 'object') for (const [k, v] of Object.entries(values)) server.settings.set(k, String(v));
    return Object.fromEntries(server.settings);
  });
}
