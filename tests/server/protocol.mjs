// What the test server does with commands: sign-in and sessions, users and uploads; records,
// settings and the audit log are in records/. Everything lives in memory.
import crypto from 'node:crypto';

import { CommandError } from './errors.mjs';

// Commands only an administrator may run.
export const ADMIN_COMMANDS = [
  'get_users', 'create_user', 'update_user', 'delete_user', 'save_user_permissions',
  'save_tally_settings', 'test_tally_connection', 'start_tally_ledger_sync',
  'get_backup_settings', 'save_backup_settings', 'get_backup_status', 'get_backup_logs',
  'clear_backup_logs', 'run_backup_now', 'test_backup_connection',
  'create_master_data', 'update_master_data', 'delete_master_data',
  'get_reminder_configs', 'get_reminder_config', 'create_reminder_config',
  'update_reminder_config', 'delete_reminder_config', 'get_reminder_logs', 'test_reminder_config',
];

// Commands that need "auth" but no signed-in user.
export const OPEN_COMMANDS = ['login', 'logout', 'get_current_user', 'check_admin', 'setup_admin'];

function hashPin(pin, salt = crypto.randomBytes(16)) {
  const hash = crypto.scryptSync(String(pin), salt, 32, { N: 4096 });
  return `${salt.toString('hex')}:${hash.toString('hex')}`;
}

function pinMatches(pin, stored) {
  const [saltHex, hashHex] = stored.split(':');
  const hash = crypto.scryptSync(String(pin), Buffer.from(saltHex, 'hex'), 32, { N: 4096 });
  return crypto.timingSafeEqual(hash, Buffer.from(hashHex, 'hex'));
}

function publicUser(u) {
  if (!u) return null;
  const { pinHash, ...rest } = u;
  return structuredClone(rest);
}

export function installProtocol(server) {
  server.users = new Map(); // id -> user with pinHash
  server.sessions = new Map(); // token -> user id
  server.pendingUpdate = null;
  let nextUserId = 1;

  server.addUser = ({ name, pin, role = 'USER', isActive = true, permissions = [] }) => {
    if (typeof name !== 'string' || !name.trim()) throw new CommandError('Name is required', 400);
    if (typeof pin !== 'string' || !/^\d{4}$/.test(pin)) throw new CommandError('PIN must be 4 digits', 400);
    for (const u of server.users.values()) {
      if (pinMatches(pin, u.pinHash)) throw new CommandError('PIN already in use', 409);
    }
    const user = { id: nextUserId++, name: name.trim(), role, isActive, permissions, pinHash: hashPin(pin) };
    server.users.set(user.id, user);
    return publicUser(user);
  };

  // Tells every other connection about a change, as the real server does.
  server.dataChanged = (ctx, detail) => {
    const data = { ...detail, client_id: ctx.params.client_id ?? null };
    server.push('DATA_CHANGED', data, { except: ctx.conn.id });
  };

  const cmd = (name, handler, access) => server.registerCommand(name, handler, { access });

  cmd('auth', (ctx) => {
    const { params, conn } = ctx;
    conn.authed = true;
    conn.appVersion = params.app_version;
    conn.platform = params.platform;
    let resumed = false;
    const token = params.session_token;
    if (typeof token === 'string' && server.sessions.has(token)) {
      const user = server.users.get(server.sessions.get(token));
      if (user?.isActive) {
        conn.user = user;
        conn.token = token;
        resumed = true;
      }
    }
    return { authenticated: true, user_resumed: resumed, ...(server.pendingUpdate ? { update: server.pendingUpdate } : {}) };
  }, 'open');

  cmd('login', ({ params, conn }) => {
    const user = [...server.users.values()].find((u) => pinMatches(params.pin ?? '', u.pinHash));
    if (!user) throw new CommandError('Invalid PIN', 401);
    if (!user.isActive) throw new CommandError('User is inactive', 403);
    const token = crypto.randomBytes(24).toString('hex');
    server.sessions.set(token, user.id);
    conn.user = user;
    conn.token = token;
    return { ...publicUser(user), sessionToken: token };
  }, 'open');

  cmd('logout', ({ params, conn }) => {
    if (typeof params.session_token === 'string') server.sessions.delete(params.session_token);
    if (conn.token) server.sessions.delete(conn.token);
    conn.user = null;
    conn.token = null;
    return null;
  }, 'open');

  cmd('get_current_user', ({ conn }) => publicUser(conn.user), 'open');
  cmd('check_admin', () => [...server.users.values()].some((u) => u.role === 'ADMIN'), 'open');
  cmd('setup_admin', ({ params }) => {
    if ([...server.users.values()].some((u) => u.role === 'ADMIN')) {
      throw new CommandError('An administrator already exists', 409);
    }
    return server.addUser({ name: params.name, pin: params.pin, role: 'ADMIN' });
  }, 'open');

  for (const name of ADMIN_COMMANDS) cmd(name, () => null, 'admin');

  cmd('get_users', () => [...server.users.values()].map(publicUser), 'admin');
  cmd('create_user', (ctx) => {
    const u = server.addUser(ctx.params.request ?? {});
    server.dataChanged(ctx, { type: 'user', action: 'create', data: u, id: u.id });
    return u;
  }, 'admin');
  cmd('delete_user', (ctx) => {
    const id = Number(ctx.params.id);
    if (!server.users.delete(id)) throw new CommandError('User not found', 404);
    for (const [t, uid] of server.sessions) if (uid === id) server.sessions.delete(t);
    server.dataChanged(ctx, { type: 'user', action: 'delete', id });
    return null;
  }, 'admin');

  cmd('upload_file', ({ params }) => {
    if (!Array.isArray(params.fileData)) throw new CommandError('fileData must be a list of bytes', 400);
    return server.storeFile(params.fileName, Uint8Array.from(params.fileData));
  });

  server.seed = () => {
    server.addUser({ name: 'Admin', pin: '1234', role: 'ADMIN' });
    server.addUser({ name: 'Clerk', pin: '5678', role: 'USER' });
  };
}
