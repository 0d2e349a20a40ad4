// Users, their table permissions, sign-in answers, shortcuts, notifications and action items.
import type { Id } from './common';

export type UserRole = 'USER' | 'ADMIN';

export interface UserPermission {
  tableId: string;
  // A list of column ids, or the JSON text of one.
  allowedColumns: string[] | string;
  canDelete?: boolean | null;
}

export interface User {
  id: Id;
  name: string;
  role: UserRole | string;
  isActive?: boolean;
  permissions?: UserPermission[] | null;
}

export interface SignedInUser extends User {
  sessionToken?: string | null;
}

export interface NewUser {
  name: string;
  pin: string;
  role: UserRole;
  isActive: boolean;
}

export interface NewAdmin {
  name: string;
  pin: string;
}

export interface SavedShortcut {
  actionId: string;
  binding: string;
}

export interface PendingNotification {
  id: Id;
  title: string;
  body: string;
  dedupKey?: string | null;
}

export interface ActionItem {
  id: Id;
  kind: string;
  title: string;
  body: string;
  // JSON text naming the table and the record.
  payload?: string | null;
  createdAt: string;
}
