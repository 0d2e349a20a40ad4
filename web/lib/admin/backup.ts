// The backup card's pure parts: the form and its requests, the status merged from answers and
// pushes, the log kept in sequence order, and when typed secrets would cross the network in clear.
import type { BackupLogEntry, BackupRequest, BackupSettings, BackupStatus } from "@/lib/server-api";

export const MAX_BACKUP_LOG = 300;

export type BackupForm = {
  enabled: boolean;
  schedule: string;
  retentionLocalDays: string;
  retentionSftpDays: string;
  sftpHost: string;
  sftpPort: string;
  sftpUser: string;
  sftpDir: string;
  authKind: string;
  allowLegacySshRsa: boolean;
};

// Each form field's label on the card.
export const BACKUP_FIELD_LABELS: Readonly<Record<keyof BackupForm, string>> = {
  enabled: "Upload copies to SFTP server",
  schedule: "Schedule (cron)",
  retentionLocalDays: "Host share retention (days)",
  retentionSftpDays: "SFTP retention (days)",
  sftpHost: "SFTP Host",
  sftpPort: "Port",
  sftpUser: "SFTP Username",
  sftpDir: "Remote Directory",
  authKind: "Authentication",
  allowLegacySshRsa: "Allow legacy SSH-RSA (SHA-1)",
};

export interface BackupSecrets {
  password: string;
  privateKey: string;
  keyPassphrase: string;
}

export const NO_SECRETS: BackupSecrets = { password: "", privateKey: "", keyPassphrase: "" };

export const newBackupForm = (): BackupForm => ({
  enabled: false,
  schedule: "0 3 * * *",
  retentionLocalDays: "3",
  retentionSftpDays: "30",
  sftpHost: "",
  sftpPort: "22",
  sftpUser: "",
  sftpDir: "~/backups",
  authKind: "password",
  allowLegacySshRsa: false,
});

export const formFromSettings = (s: BackupSettings): BackupForm => ({
  enabled: s.enabled === true,
  schedule: s.schedule ?? "",
  retentionLocalDays: String(s.retentionLocalDays ?? ""),
  retentionSftpDays: String(s.retentionSftpDays ?? ""),
  sftpHost: s.sftpHost ?? "",
  sftpPort: String(s.sftpPort ?? ""),
  sftpUser: s.sftpUser ?? "",
  sftpDir: s.sftpDir ?? "",
  authKind: s.authKind === "key" ? "key" : "password",
  allowLegacySshRsa: s.allowLegacySshRsa === true,
});

const decimal = (text: string): number => (/^\s*\d+\s*$/.test(text) ? Number.parseInt(text, 10) : Number.NaN);

/** The save / back-up-now request, or the message of the first bad number. */
export function backupRequest(f: BackupForm, secrets: BackupSecrets): { request: BackupRequest } | { problem: string } {
  const local = decimal(f.retentionLocalDays);
  const sftp = decimal(f.retentionSftpDays);
  const port = decimal(f.sftpPort);
  if (!(local >= 1)) return { problem: "Local retention must be at least 1 day" };
  if (!(sftp >= 1)) return { problem: "SFTP retention must be at least 1 day" };
  if (!(port >= 1 && port <= 65535)) return { problem: "Invalid SFTP port" };
  const request: BackupRequest = {
    enabled: f.enabled,
    schedule: f.schedule,
    retentionLocalDays: local,
    retentionSftpDays: sftp,
    ...connection(f, port),
  };
  // An empty box keeps the stored secret.
  if (secrets.password !== "") request.password = secrets.password;
  if (secrets.privateKey.trim() !== "") request.privateKey = secrets.privateKey.trim();
  if (secrets.keyPassphrase !== "") request.keyPassphrase = secrets.keyPassphrase;
  return { request };
}

/** Where and how the backup connects, as both requests carry it. */
function connection(f: BackupForm, port: number) {
  return {
    sftpHost: f.sftpHost.trim(),
    sftpPort: port,
    sftpUser: f.sftpUser.trim(),
    sftpDir: f.sftpDir.trim(),
    authKind: f.authKind,
    allowLegacySshRsa: f.allowLegacySshRsa,
  };
}

/** The connection test's request, or the message of the first missing value. */
export function testRequest(f: BackupForm, secrets: BackupSecrets): { request: BackupRequest } | { problem: string } {
  if (f.sftpHost.trim() === "") return { problem: "Enter the SFTP host before testing" };
  if (f.sftpPort.trim() === "") return { problem: "Enter the SFTP port before testing" };
  if (f.sftpUser.trim() === "") return { problem: "Enter the SFTP user before testing" };
  if (f.sftpDir.trim() === "") return { problem: "Enter the SFTP directory before testing" };
  if (f.authKind === "password" && secrets.password === "") return { problem: "Enter the SFTP password before testing" };
  if (f.authKind === "key" && secrets.privateKey.trim() === "") return { problem: "Enter the SFTP private key before testing" };
  const port = decimal(f.sftpPort);
  if (!(port >= 1 && port <= 65535)) return { problem: "Invalid SFTP port" };
  return {
    request: {
      enabled: f.enabled,
      ...connection(f, port),
      password: secrets.password,
      privateKey: secrets.privateKey.trim(),
      keyPassphrase: secrets.keyPassphrase,
    },
  };
}

export const endpointOf = (f: Pick<BackupForm, "sftpHost" | "sftpPort">): string => `${f.sftpHost.trim()}:${decimal(f.sftpPort)}`;

export const DEFAULT_STATUS: Required<BackupStatus> = {
  running: false,
  phase: "idle",
  overallPercent: 0,
  bytesSent: 0,
  bytesTotal: 0,
  speedBytesPerSec: 0,
  etaSeconds: null,
  nextRunAt: null,
  lastRunAt: null,
  lastStatus: null,
  lastError: null,
  localCopyStatus: null,
  localFile: null,
  remoteFile: null,
};

export interface BackupLogState {
  entries: BackupLogEntry[];
  lastSeq: number;
}

const isEntry = (e: unknown): e is BackupLogEntry => e !== null && typeof e === "object" && typeof (e as BackupLogEntry).seq === "number";

/** Fetched entries merged in: no seq twice, ascending, the newest 300. */
export function mergeFetchedLog(state: BackupLogState, fetched: readonly unknown[]): BackupLogState {
  const entries = fetched.filter(isEntry);
  const known = new Set(state.entries.map((e) => e.seq));
  const merged = [...state.entries, ...entries.filter((e) => !known.has(e.seq))].sort((a, b) => a.seq - b.seq).slice(-MAX_BACKUP_LOG);
  const last = entries.length > 0 ? entries[entries.length - 1].seq : 0;
  return { entries: merged, lastSeq: Math.max(state.lastSeq, last) };
}

/** A pushed entry is kept only when it is newer than every accepted one. */
export function appendPushedLog(state: BackupLogState, entry: unknown): BackupLogState {
  if (!isEntry(entry) || entry.seq <= state.lastSeq) return state;
  return { entries: [...state.entries, entry].slice(-MAX_BACKUP_LOG), lastSeq: entry.seq };
}

const LOCAL_HOSTS = new Set(["localhost", "127.0.0.1", "[::1]", "::1"]);

/**
 * Typed secrets go to the server over the page's own connection: say so when that connection
 * is not encrypted and leaves this machine.
 */
export function secretsInClear(serverUrl: string | null | undefined): boolean {
  const url = (serverUrl ?? "").trim();
  if (url === "" || /^wss:\/\//i.test(url)) return false;
  let host: string;
  try {
    host = new URL(url.replace(/^ws:/i, "http:")).hostname.toLowerCase();
  } catch {
    return true;
  }
  return !(LOCAL_HOSTS.has(host) || host.startsWith("127.") || host.endsWith(".localhost"));
}

/** The transfer line of the status panel, or null before anything is to be sent. */
export function transferText(s: BackupStatus, formatBytes: (n: number) => string): string | null {
  if (!(Number(s.bytesTotal) > 0)) return null;
  let text = `Transferred ${formatBytes(s.bytesSent ?? 0)} / ${formatBytes(s.bytesTotal ?? 0)}`;
  if (Number(s.speedBytesPerSec) > 0) text += ` at ${formatBytes(s.speedBytesPerSec ?? 0)}/s`;
  if (typeof s.etaSeconds === "number") text += ` — ${Math.max(0, Math.round(s.etaSeconds))}s left`;
  return text;
}

/**
 * Whether a push that turned the status `before` into `after` brought a result not seen yet: the
 * last status changed to it, or a run ended carrying it. A repeat of the same result while a run
 * goes on is none.
 */
export function isNewResult(before: BackupStatus, after: BackupStatus): boolean {
  const result = after.lastStatus;
  if (typeof result !== "string" || result === "") return false;
  return result !== before.lastStatus || (before.running === true && after.running !== true);
}
