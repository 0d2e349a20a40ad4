// What the signed-in user may do with a table: an administrator anything; a user without a
// permission entry for the table anything; otherwise only the allowed columns, and deletes
// only with "can delete".
import { CommandError } from '../errors.mjs';

const isAdmin = (user) => user?.role === 'ADMIN';

function entryFor(user, tableId) {
  if (!user || isAdmin(user)) return null;
  return (user.permissions ?? []).find((p) => p?.tableId === tableId) ?? null;
}

// The allowed column ids, or null when every column is allowed. A list may arrive as JSON text.
export function allowedColumns(user, tableId) {
  const entry = entryFor(user, tableId);
  if (!entry) return null;
  let cols = entry.allowedColumns;
  if (typeof cols === 'string') {
    try {
      cols = JSON.parse(cols);
    } catch {
      cols = [];
    }
  }
  return new Set(Array.isArray(cols) ? cols.filter((c) => typeof c === 'string') : []);
}

export function canDelete(user, tableId) {
  const entry = entryFor(user, tableId);
  return !entry || entry.canDelete === true;
}

export function assertCanDelete(user, k) {
  if (!canDelete(user, k.tableId)) throw new CommandError(`You are not allowed to delete ${k.tableName.toLowerCase()}`, 403);
}

const blank = (v) => v === undefined || v === null || v === '' || (Array.isArray(v) && v.length === 0);

// Refuses a write of a column the user may not see. A create may still carry a hidden column's
// empty or default value, which is what a new row holds for it.
export function assertColumns(user, k, request, { create = false } = {}) {
  const allowed = allowedColumns(user, k.tableId);
  if (!allowed) return;
  for (const [field, value] of Object.entries(request)) {
    if (!k.columns.includes(field) || allowed.has(field)) continue;
    if (create && (blank(value) || k.defaults[field] === value || field === 'slNo')) continue;
    throw new CommandError(`You are not allowed to change ${field} in ${k.tableName}`, 403);
  }
}

export function assertAdmin(user) {
  if (!isAdmin(user)) throw new CommandError('Admin access required', 403);
}

export { isAdmin };
