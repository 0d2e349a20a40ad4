// Users, sign-in and shortcuts; notifications and action items.
import { wsClient } from '../ws-client';
import { send } from './send';
import type { Id } from './types/common';
import type { ActionItem, NewAdmin, NewUser, PendingNotification, SavedShortcut, SignedInUser, User, UserPermission } from './types/users';

export const checkAdmin = (): Promise<boolean> => send('check_admin', {});
export const setupAdmin = (admin?: NewAdmin | Record<string, unknown>): Promise<User> => send('setup_admin', admin ?? {});

// The session token goes to the page client before the answer is handed on.
export async function login(pin: string): Promise<SignedInUser> {
  const result = await send('login', { pin });
  wsClient.setSessionToken(result.sessionToken ?? null);
  return result;
}

// The token is dropped whether the server accepts the logout or not.
export async function logout(): Promise<void> {
  try {
    await send('logout', { session_token: wsClient.currentSessionToken });
  } finally {
    wsClient.setSessionToken(null);
  }
}

export const getCurrentUser = (): Promise<User | null> => send('get_current_user', {});
export const getUsers = (): Promise<User[]> => send('get_users', {});
export const createUser = (request: NewUser): Promise<User> => send('create_user', { request });
export const updateUser = (id: Id, request: Partial<NewUser>): Promise<unknown> => send('update_user', { id, request });
export const deleteUser = (id: Id): Promise<unknown> => send('delete_user', { id });
export const saveUserPermissions = (userId: Id, permissions: UserPermission[]): Promise<unknown> =>
  send('save_user_permissions', { request: { userId, permissions } });
export const canUserDeleteRecord = (tableId: string): Promise<boolean> => send('can_user_delete_record', { tableId });
export const getUserShortcuts = (): Promise<SavedShortcut[]> => send('get_user_shortcuts', {});
export const saveUserShortcuts = (shortcuts: SavedShortcut[]): Promise<unknown> => send('save_user_shortcuts', { request: { shortcuts } });

export const getPendingNotifications = (limit: number | null = 50): Promise<PendingNotification[]> =>
  send('get_pending_notifications', { limit });
export const markNotificationsRead = (ids: Id[]): Promise<unknown> => send('mark_notifications_read', { ids });
export const getActionItems = (limit: number | null = 50): Promise<ActionItem[]> => send('get_action_items', { limit });
export const clearActionItems = (ids: Id[]): Promise<unknown> => send('clear_action_items', { ids });
