// A user's table permissions as the users page reads and writes them. A user without an entry
// for a table is unrestricted there, as the server rules: every column and the right to delete.
// The first change seeds the entry with all of both, then applies itself.
import type { User, UserPermission } from "@/lib/server-api";
import { TABLE_CATALOGUE } from "@/lib/records/table-catalogue";

export interface SavedPermission {
  tableId: string;
  allowedColumns: string[];
  canDelete: boolean;
}

const texts = (list: unknown[]): string[] => list.filter((c): c is string => typeof c === "string");

// A stored value as column ids: a list, or the JSON text of one; anything else is no columns.
export function parseAllowedColumns(value: unknown): string[] {
  if (Array.isArray(value)) return texts(value);
  if (typeof value === "string") {
    try {
      const parsed: unknown = JSON.parse(value);
      return Array.isArray(parsed) ? texts(parsed) : [];
    } catch {
      return [];
    }
  }
  return [];
}

export function catalogueColumnIds(tableId: string): string[] {
  return (TABLE_CATALOGUE[tableId]?.columns ?? []).map((c) => c.id);
}

export function permissionEntry(user: User, tableId: string): UserPermission | undefined {
  return (user.permissions ?? []).find((p) => p?.tableId === tableId);
}

// What the tiles show: the entry's columns, or every column while there is no entry.
export function visibleColumns(user: User, tableId: string): string[] {
  const entry = permissionEntry(user, tableId);
  return entry ? parseAllowedColumns(entry.allowedColumns) : catalogueColumnIds(tableId);
}

export function canDelete(user: User, tableId: string): boolean {
  const entry = permissionEntry(user, tableId);
  return entry ? entry.canDelete === true : true;
}

export type PermissionChange = { column: string } | { toggleDelete: true };

// The user's whole list to send: every other entry as it is (columns as real lists), then the
// changed table's entry last.
export function permissionsAfter(user: User, tableId: string, change: PermissionChange): SavedPermission[] {
  const others = (user.permissions ?? [])
    .filter((p) => p && p.tableId !== tableId)
    .map((p) => ({ tableId: p.tableId, allowedColumns: parseAllowedColumns(p.allowedColumns), canDelete: p.canDelete === true }));
  let columns = visibleColumns(user, tableId);
  let del = canDelete(user, tableId);
  if ("column" in change) {
    columns = columns.includes(change.column) ? columns.filter((c) => c !== change.column) : [...columns, change.column];
  } else {
    del = !del;
  }
  return [...others, { tableId, allowedColumns: columns, canDelete: del }];
}

/** Whether the column is shown, or the right to delete given, as `user` stands. */
export function isOn(user: User, tableId: string, change: PermissionChange): boolean {
  return "column" in change ? visibleColumns(user, tableId).includes(change.column) : canDelete(user, tableId);
}

/** Said when another administrator already made the change this one asked for. */
export function alreadyDoneText(user: User, tableId: string, change: PermissionChange, on: boolean, by = "another administrator"): string {
  const table = TABLE_CATALOGUE[tableId];
  const what =
    "column" in change
      ? `${on ? "shown" : "hidden"} the column ${table?.columns.find((c) => c.id === change.column)?.label ?? change.column}`
      : `${on ? "granted" : "revoked"} the delete right`;
  return `${by.charAt(0).toUpperCase()}${by.slice(1)} has already ${what} on ${table?.name ?? tableId} for ${user.name}.`;
}

// Keeps digits only, at most four.
export function pinInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, 4);
}

export const NEW_USER_MESSAGE = "Please fill in all fields with a 4-digit PIN";

// The form's one check before anything is sent: a name and exactly four digits.
export function newUserProblem(name: string, pin: string): string | null {
  return name === "" || !/^\d{4}$/.test(pin) ? NEW_USER_MESSAGE : null;
}

// ---- a user's permissions as the fields of an edited form: one per column and table, and one
// for the delete right of each table ----

export type PermissionFields = Record<string, boolean>;

export function permissionField(tableId: string, change: PermissionChange): string {
  return "column" in change ? `${tableId}/column/${change.column}` : `${tableId}/delete`;
}

function changeOfField(field: string): { tableId: string; change: PermissionChange } | null {
  const m = /^(.+?)\/(?:column\/(.+)|delete)$/.exec(field);
  if (!m) return null;
  return { tableId: m[1], change: m[2] !== undefined ? { column: m[2] } : { toggleDelete: true } };
}

/** Every column and delete right of every table, as `user` stands. */
export function permissionFields(user: User): PermissionFields {
  const fields: PermissionFields = {};
  for (const tableId of Object.keys(TABLE_CATALOGUE)) {
    for (const column of catalogueColumnIds(tableId)) fields[permissionField(tableId, { column })] = isOn(user, tableId, { column });
    fields[permissionField(tableId, { toggleDelete: true })] = canDelete(user, tableId);
  }
  return fields;
}

/** The whole list to send: `user` as stored now, with the changed fields set as `values` has them. */
export function permissionsWithChanges(user: User, values: PermissionFields, changed: readonly string[]): SavedPermission[] {
  let now = user;
  for (const field of changed) {
    const at = changeOfField(field);
    if (!at || isOn(now, at.tableId, at.change) === values[field]) continue;
    now = { ...now, permissions: permissionsAfter(now, at.tableId, at.change) };
  }
  return (now.permissions ?? [])
    .filter((p) => p)
    .map((p) => ({ tableId: p.tableId, allowedColumns: parseAllowedColumns(p.allowedColumns), canDelete: p.canDelete === true }));
}

/** A permission field as the page names it to the user. */
export function permissionLabel(field: string): string {
  const at = changeOfField(field);
  const table = at && TABLE_CATALOGUE[at.tableId];
  if (!at || !table) return field;
  if (!("column" in at.change)) return `Can Delete on ${table.name}`;
  const column = at.change.column;
  return `Column ${table.columns.find((c) => c.id === column)?.label ?? column} on ${table.name}`;
}
