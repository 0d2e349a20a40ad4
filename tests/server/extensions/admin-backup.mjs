// The server's scheduled backup: settings whose secrets are kept but never answered (only has*
// flags), a status and a log numbered by seq, and runs and connection tests that report through
// BACKUP_PROGRESS and BACKUP_LOG pushes. A successful test pins the host key of its endpoint.
// The next run is worked out from the saved schedule.
import { createHash } from 'node:crypto';

import { CommandError } from '../errors.mjs';
import { isAdmin } from '../records/rights.mjs';
import { nextRun, parseSchedule } from './backup-schedule.mjs';

const MAX_LOGS = 1000;
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const wholeIn = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;
const bad = (message) => {
  throw new CommandError(message, 400);
};

// The reason the settings part of a request may not be stored, or null.
export function backupProblem(r, { test = false } = {}) {
  if (!test) {
    if (parseSchedule(r.schedule) === null) return 'schedule must be a cron expression of five fields';
    // Read, yet no date matches it (31 February): the backup would never run.
    if (nextRun(r.schedule) === null) return `schedule "${r.schedule.trim()}" names no date that exists, so the backup would never run`;
    if (!wholeIn(r.retentionLocalDays, 1, 3650)) return 'Local retention must be at least 1 day';
    if (!wholeIn(r.retentionSftpDays, 1, 3650)) return 'SFTP retention must be at least 1 day';
  }
  if (typeof r.enabled !== 'boolean') return 'enabled must be true or false';
  if (!wholeIn(r.sftpPort, 1, 65535)) return 'Invalid SFTP port';
  for (const f of ['sftpHost', 'sftpUser', 'sftpDir']) if (typeof r[f] !== 'string') return `${f} must be text`;
  if (!['password', 'key'].includes(r.authKind)) return 'authKind must be "password" or "key"';
  if (typeof r.allowLegacySshRsa !== 'boolean') return 'allowLegacySshRsa must be true or false';
  for (const f of ['password', 'privateKey', 'keyPassphrase']) if (r[f] !== undefined && typeof r[f] !== 'string') return `${f} must be text`;
  return null;
}

export default function installAdminBackup(server) {
  const backup = {
    settings: {
      enabled: false, schedule: '0 3 * * *', retentionLocalDays: 3, retentionSftpDays: 30, sftpHost: '', sftpPort: 22, sftpUser: '',
      sftpDir: '~/backups', authKind: 'password', allowLegacySshRsa: false, hostKeySha256: '', hostKeyEndpoint: '',
    },
    secrets: { password: '', privateKey: '', keyPassphrase: '' },
    status: { running: false, phase: 'idle', overallPercent: 0, bytesSent: 0, bytesTotal: 0, speedBytesPerSec: 0, etaSeconds: null, nextRunAt: null, lastRunAt: null, lastStatus: null, lastError: null, localCopyStatus: null, localFile: null, remoteFile: null },
    logs: [],
    seq: 0,
    // Milliseconds between the steps of a run or test; tests may set 0.
    stepMs: 150,
    // While held, the steps after a run's or test's first wait for release(), so a test can look
    // at the running state for as long as it needs.
    held: false,
    waiting: [],
    release() {
      backup.held = false;
      for (const fn of backup.waiting.splice(0)) fn();
    },
    // The host key the SFTP server presents, and whether sign-in works: steer with the control.
    hostKey: 'velk-test-host-key',
    refuseSignIn: false,
  };
  server.backup = backup;
  const timers = new Set();
  const later = (fn, ms) => {
    const t = setTimeout(() => (timers.delete(t), fn()), ms);
    timers.add(t);
  };
  // Wakes when the next run comes, to tell the pages the one after it.
  let nextRunTimer = null;
  const closeBase = server.close.bind(server);
  server.close = async (...args) => {
    for (const t of timers) clearTimeout(t);
    timers.clear();
    clearTimeout(nextRunTimer);
    return closeBase(...args);
  };

  const answer = () => ({
    ...structuredClone(backup.settings),
    hasPassword: backup.secrets.password !== '',
    hasPrivateKey: backup.secrets.privateKey !== '',
    hasKeyPassphrase: backup.secrets.keyPassphrase !== '',
  });
  const progress = (patch) => {
    Object.assign(backup.status, patch);
    server.push('BACKUP_PROGRESS', structuredClone(patch));
  };
  const log = (level, phase, message) => {
    const entry = { seq: ++backup.seq, timestamp: new Date().toISOString(), level, phase, message };
    backup.logs.push(entry);
    if (backup.logs.length > MAX_LOGS) backup.logs.shift();
    server.push('BACKUP_LOG', entry);
  };
  // Keeps the settings part and every typed secret; an empty or absent secret keeps the stored one.
  const keep = (r, { test = false } = {}) => {
    const endpoint = `${r.sftpHost.trim()}:${r.sftpPort}`;
    const fields = test ? ['enabled', 'sftpHost', 'sftpPort', 'sftpUser', 'sftpDir', 'authKind', 'allowLegacySshRsa'] : ['enabled', 'schedule', 'retentionLocalDays', 'retentionSftpDays', 'sftpHost', 'sftpPort', 'sftpUser', 'sftpDir', 'authKind', 'allowLegacySshRsa'];
    for (const f of fields) backup.settings[f] = typeof r[f] === 'string' ? r[f].trim() : r[f];
    for (const f of ['password', 'privateKey', 'keyPassphrase']) if (typeof r[f] === 'string' && r[f] !== '') backup.secrets[f] = r[f];
    // A pinned key belongs to one endpoint only.
    if (backup.settings.hostKeyEndpoint !== endpoint) {
      backup.settings.hostKeySha256 = '';
      backup.settings.hostKeyEndpoint = endpoint;
    }
  };
  const checked = (params, opts) => {
    const r = params.request;
    if (!isObject(r)) bad('request must be an object');
    const problem = backupProblem(r, opts);
    if (problem) bad(problem);
    return r;
  };
  const need = (conn) => {
    if (!isAdmin(conn.user)) throw new CommandError('Admin access required', 403);
  };
  const busy = () => {
    if (backup.status.running) throw new CommandError('A backup is already running', 409);
  };
  // The next run after now, kept in the status; pushed when it moved.
  const planNextRun = () => {
    const next = nextRun(backup.settings.schedule, new Date());
    const at = next === null ? null : next.toISOString();
    const moved = at !== backup.status.nextRunAt;
    backup.status.nextRunAt = at;
    clearTimeout(nextRunTimer);
    if (next !== null) {
      nextRunTimer = setTimeout(tellNextRun, Math.min(next.getTime() - Date.now() + 1000, 2 ** 31 - 1));
      nextRunTimer.unref();
    }
    return moved;
  };
  const tellNextRun = () => {
    if (planNextRun()) server.push('BACKUP_PROGRESS', { nextRunAt: backup.status.nextRunAt });
  };
  const fingerprint = () => `SHA256:${createHash('sha256').update(backup.hostKey).digest('base64').replace(/=+$/, '')}`;

  const steps = (list) => {
    if (backup.held) backup.waiting.push(...list);
    else list.reduce((at, fn) => (later(fn, at), at + backup.stepMs), backup.stepMs);
  };

  const cmd = (name, fn) => server.registerCommand(name, fn, { access: 'admin' });
  cmd('get_backup_settings', () => answer());
  // Every other window hears that the settings changed, as of every other saved setting.
  const changed = (ctx) => server.dataChanged(ctx, { key: 'backup', type: 'BackupSettings', action: 'update' });
  cmd('save_backup_settings', (ctx) => {
    const { params, conn } = ctx;
    need(conn);
    keep(checked(params));
    changed(ctx);
    tellNextRun();
    return null;
  });
  cmd('get_backup_status', () => {
    planNextRun();
    return structuredClone(backup.status);
  });
  cmd('get_backup_logs', ({ params }) => {
    const limit = wholeIn(params.limit, 1, MAX_LOGS) ? params.limit : 200;
    return structuredClone(backup.logs.slice(-limit));
  });
  cmd('clear_backup_logs', ({ conn }) => {
    need(conn);
    backup.logs = [];
    backup.seq = 0;
    return null;
  });
  cmd('run_backup_now', (ctx) => {
    const { params, conn } = ctx;
    need(conn);
    if (params.request !== undefined) {
      keep(checked(params));
      changed(ctx);
    }
    busy();
    const total = 48 * 1024 * 1024;
    const stamp = new Date().toISOString().replace(/[-:]/g, '').slice(0, 15);
    const local = `/srv/velk/backups/velk-${stamp}.tar.zst`;
    progress({ running: true, phase: 'bundle', overallPercent: 0, bytesSent: 0, bytesTotal: 0, speedBytesPerSec: 0, etaSeconds: null, lastError: null });
    log('info', 'bundle', 'Bundling the database and attachments');
    const upload = backup.settings.enabled;
    steps([
      () => (progress({ phase: 'copy', overallPercent: 30, localCopyStatus: 'ok', localFile: local }), log('info', 'copy', `Copied to the host share: ${local}`)),
      ...(upload
        ? [
          () => (progress({ phase: 'upload', overallPercent: 60, bytesSent: total / 2, bytesTotal: total, speedBytesPerSec: 8 * 1024 * 1024, etaSeconds: 3 }), log('info', 'upload', 'Uploading over SFTP')),
          () => {
            if (!backup.settings.hostKeySha256) {
              progress({ running: false, phase: 'idle', lastStatus: 'failed', lastError: 'The SFTP host key is not verified; run Test SFTP first', lastRunAt: new Date().toISOString() });
              log('error', 'upload', 'Refused: the SFTP host key is not pinned');
              return;
            }
            const remote = `${backup.settings.sftpDir}/velk-${stamp}.tar.zst`;
            progress({ running: false, phase: 'idle', overallPercent: 100, bytesSent: total, etaSeconds: 0, lastStatus: 'ok', remoteFile: remote, lastRunAt: new Date().toISOString() });
            log('info', 'done', `Uploaded ${remote}`);
          },
        ]
        : [() => (progress({ running: false, phase: 'idle', overallPercent: 100, lastStatus: 'ok', lastRunAt: new Date().toISOString() }), log('info', 'done', 'Local copy done; SFTP upload is disabled'))]),
    ]);
    return null;
  });
  cmd('test_backup_connection', ({ params, conn }) => {
    need(conn);
    const r = checked(params, { test: true });
    busy();
    // The test saves the connection details first, so no separate save is needed.
    keep(r, { test: true });
    const secret = backup.settings.authKind === 'key' ? backup.secrets.privateKey : backup.secrets.password;
    // The last result is forgotten as the test starts, so its own result is news to the pages.
    progress({ running: true, phase: 'test', overallPercent: 0, lastStatus: null, lastError: null });
    log('info', 'test', `Connecting to ${backup.settings.hostKeyEndpoint}`);
    steps([
      () => {
        if (backup.refuseSignIn || secret === '') {
          progress({ running: false, phase: 'idle', lastStatus: 'test-failed', lastError: 'Authentication failed' });
          log('error', 'test', 'Authentication failed');
          return;
        }
        const key = fingerprint();
        if (backup.settings.hostKeySha256 && backup.settings.hostKeySha256 !== key) {
          progress({ running: false, phase: 'idle', lastStatus: 'test-failed', lastError: 'The server presented a different host key' });
          log('error', 'test', `Host key mismatch: expected ${backup.settings.hostKeySha256}, got ${key}`);
          return;
        }
        backup.settings.hostKeySha256 = key;
        log('info', 'test', `Host key pinned: ${key}`);
        progress({ running: false, phase: 'idle', overallPercent: 100, lastStatus: 'test-ok', lastError: null });
      },
    ]);
    return null;
  });

  // Steering: {stepMs, hostKey, refuseSignIn, settings, secrets, status}.
  server.registerControl('backup', (b) => {
    for (const k of ['stepMs', 'hostKey', 'refuseSignIn']) if (b[k] !== undefined) backup[k] = b[k];
    if (isObject(b.settings)) Object.assign(backup.settings, structuredClone(b.settings));
    if (isObject(b.secrets)) Object.assign(backup.secrets, structuredClone(b.secrets));
    if (isObject(b.status)) Object.assign(backup.status, structuredClone(b.status));
    return { ...answer(), status: structuredClone(backup.status) };
  });

  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    Object.assign(backup.settings, { enabled: true, sftpHost: 'backup.example.net', sftpUser: 'velk', sftpDir: '~/backups' });
    backup.settings.hostKeyEndpoint = 'backup.example.net:22';
    backup.settings.hostKeySha256 = fingerprint();
    backup.secrets.password = 'seeded-secret';
    const day = 86_400_000;
    backup.status.lastRunAt = new Date(Date.now() - day / 2).toISOString();
    backup.status.lastStatus = 'ok';
    backup.status.localCopyStatus = 'ok';
    backup.status.localFile = '/srv/velk/backups/velk-nightly.tar.zst';
    backup.status.remoteFile = '~/backups/velk-nightly.tar.zst';
    planNextRun();
    log('info', 'bundle', 'Bundling the database and attachments');
    log('info', 'copy', 'Copied to the host share: /srv/velk/backups/velk-nightly.tar.zst');
    log('warn', 'upload', 'Slow upload: 1.2 MB/s');
    log('info', 'done', 'Uploaded ~/backups/velk-nightly.tar.zst');
  };
}
