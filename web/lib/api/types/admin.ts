// Backups, update information, reminder rules and master data.
import type { Id } from './common';

export interface BackupSettings {
  enabled: boolean;
  // A cron expression in the server's time zone.
  schedule: string;
  retentionLocalDays: number;
  retentionSftpDays: number;
  sftpHost: string;
  sftpPort: number;
  sftpUser: string;
  sftpDir: string;
  authKind: 'password' | 'key' | string;
  allowLegacySshRsa: boolean;
  hasPassword?: boolean;
  hasPrivateKey?: boolean;
  hasKeyPassphrase?: boolean;
  hostKeySha256?: string;
  hostKeyEndpoint?: string;
}

// The secrets are sent only when typed; the test request always carries all three.
export interface BackupRequest extends Partial<BackupSettings> {
  password?: string;
  privateKey?: string;
  keyPassphrase?: string;
}

export interface BackupStatus {
  running?: boolean;
  phase?: string;
  overallPercent?: number;
  bytesSent?: number;
  bytesTotal?: number;
  speedBytesPerSec?: number;
  etaSeconds?: number | null;
  nextRunAt?: string | null;
  lastRunAt?: string | null;
  lastStatus?: string | null;
  lastError?: string | null;
  localCopyStatus?: string | null;
  localFile?: string | null;
  remoteFile?: string | null;
}

export interface BackupLogEntry {
  seq: number;
  timestamp: string;
  level: string;
  phase?: string;
  message: string;
}

export interface UpdateFile {
  name: string;
  size: number;
  sha256: string;
}

export interface UpdateInfo {
  update_available: boolean;
  latest_version?: string;
  platform?: string;
  file?: UpdateFile | null;
}

export type ReminderTable = 'BankPayment' | 'BankReceipt' | 'BankDailyDeposit';

export interface ReminderConfig {
  id: Id;
  name: string;
  tableId: ReminderTable | string;
  repeatPattern: 'daily' | 'weekly' | 'monthly' | 'custom' | string;
  repeatDays?: string[];
  customIntervalDays?: number;
  // "HH:MM".
  triggerTime: string;
  checkWindowMinutes: number;
  conditionType: 'NO_ENTRY_TODAY' | 'INCOMPLETE_FIELD' | string;
  conditionConfig: { dateField: string; fields?: string[]; lookbackDays?: number };
  message: string;
  isActive: boolean;
  targetType: 'PERMISSION' | 'ROLES' | 'USERS' | string;
  targetIds: Id[];
}

export type ReminderRequest = Partial<Omit<ReminderConfig, 'id'>>;

export interface ReminderLog {
  id: Id;
  triggered: boolean;
  checkedAt: string;
  // An object, or text that may hold JSON.
  details?: unknown;
}

export interface ReminderTestResult {
  conditionMet: boolean;
  configName: string;
  message?: string | null;
  details?: { status?: string | null; [field: string]: unknown } | null;
}
