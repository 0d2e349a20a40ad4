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
export function alreadyDoneText(user: User, tableId: string, change: PermissionChange, on: boolean): string {
  const table = TABLE_CATALOGUE[tableId];
  const what =
    "column" in change
      ? `${on ? "shown" : "hidden"} the column ${table?.columns.find((c) => c.id === change.column)?.label ?? change.column}`
      : `${on ? "granted" : "revoked"} the delete right`;
  return `Another administrator has already ${what} on ${table?.name ?? tableId} for ${user.name}.`;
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
