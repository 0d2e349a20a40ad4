// Backups, update information, master data and reminders.
import { send } from './send';
import type { BackupLogEntry, BackupRequest, BackupSettings, BackupStatus, ReminderConfig, ReminderLog, ReminderRequest, ReminderTestResult, UpdateInfo } from './types/admin';
import type { Id } from './types/common';

export const getBackupSettings = (): Promise<BackupSettings | null> => send('get_backup_settings', {});
export const saveBackupSettings = (request: BackupRequest): Promise<unknown> => send('save_backup_settings', { request });
export const getBackupStatus = (): Promise<BackupStatus> => send('get_backup_status', {});
export const getBackupLogs = (limit: number | null = 200): Promise<BackupLogEntry[]> => send('get_backup_logs', { limit });
export const clearBackupLogs = (): Promise<unknown> => send('clear_backup_logs', {});

// The request goes only when an object is given.
const objectOnly = (request: unknown): { request?: BackupRequest } =>
  request !== null && typeof request === 'object' ? { request: request as BackupRequest } : {};

export const runBackupNow = (request?: BackupRequest): Promise<unknown> => send('run_backup_now', objectOnly(request));
export const testBackupConnection = (request?: BackupRequest): Promise<unknown> => send('test_backup_connection', objectOnly(request));
export const getUpdateInfo = (platform: string, currentVersion: string): Promise<UpdateInfo> =>
  send('get_update_info', { platform, currentVersion });

export const getMasterData = (): Promise<unknown> => send('get_master_data', {});
export const createMasterData = (request: Record<string, unknown>): Promise<unknown> => send('create_master_data', { request });
export const updateMasterData = (id: Id, request: Record<string, unknown>): Promise<unknown> => send('update_master_data', { id, request });
export const deleteMasterData = (id: Id): Promise<unknown> => send('delete_master_data', { id });

export const getReminderConfigs = (): Promise<ReminderConfig[]> => send('get_reminder_configs', {});
export const getReminderConfig = (id: Id): Promise<unknown> => send('get_reminder_config', { id });
export const createReminderConfig = (request: ReminderRequest): Promise<unknown> => send('create_reminder_config', { request });
export const updateReminderConfig = (id: Id, request: ReminderRequest): Promise<unknown> => send('update_reminder_config', { id, request });
export const deleteReminderConfig = (id: Id): Promise<unknown> => send('delete_reminder_config', { id });
// The limit is 50 when left out or null.
export const getReminderLogs = (configId: Id, limit?: number | null): Promise<ReminderLog[]> =>
  send('get_reminder_logs', { config_id: configId, limit: limit ?? 50 });
export const testReminderConfig = (id: Id): Promise<ReminderTestResult> => send('test_reminder_config', { id });
