// Users, sign-in and permissions: PINs kept only as salted hashes and unique among users,
// sessions revoked with their user, a limit on failed sign-ins, and an administrator always left.
import crypto from 'node:crypto';

import { CommandError } from '../errors.mjs';

// The record tables a permission entry may name.
export const PERMISSION_TABLES = ['bank-payments', 'bank-receipts', 'bank-daily-deposits'];

const ROLES = ['USER', 'ADMIN'];

// A scrypt hash is slow by design, and every sign-in tries it against each user: the tests start
// hundreds of servers with the same users in one process, so each salt and PIN is hashed once
// per process. A PIN keeps one salt per process for the same reason.
const hashes = new Map();
const saltOfPin = new Map();
function scrypt(pin, saltHex) {
  const key = `${saltHex}:${pin}`;
  let hash = hashes.get(key);
  if (hash === undefined) {
    if (hashes.size >= 4096) hashes.clear();
    hash = crypto.scryptSync(pin, Buffer.from(saltHex, 'hex'), 32, { N: 4096 });
    hashes.set(key, hash);
  }
  return hash;
}

function hashPin(pin) {
  let saltHex = saltOfPin.get(String(pin));
  if (saltHex === undefined) {
    if (saltOfPin.size >= 4096) saltOfPin.clear();
    saltHex = crypto.randomBytes(16).toString('hex');
    saltOfPin.set(String(pin), saltHex);
  }
  return `${saltHex}:${scrypt(String(pin), saltHex).toString('hex')}`;
}

function pinMatches(pin, stored) {
  const [saltHex, hashHex] = stored.split(':');
  return crypto.timingSafeEqual(scrypt(String(pin), saltHex), Buffer.from(hashHex, 'hex'));
}

export function publicUser(u) {
  if (!u) return null;
  const { pinHash, ...rest } = u;
  return structuredClone(rest);
}

// A permission list as stored: one entry per known table, columns a list of texts.
export function checkPermissions(list) {
  if (!Array.isArray(list)) throw new CommandError('permissions must be a list', 400);
  const seen = new Set();
  return list.map((p) => {
    if (!p || typeof p !== 'object' || Array.isArray(p)) throw new CommandError('a permission must be an object', 400);
    if (!PERMISSION_TABLES.includes(p.tableId)) throw new CommandError(`Unknown table: ${String(p.tableId)}`, 400);
    if (seen.has(p.tableId)) throw new CommandError(`Two permissions for ${p.tableId}`, 400);
    seen.add(p.tableId);
    if (!Array.isArray(p.allowedColumns) || !p.allowedColumns.every((c) => typeof c === 'string')) {
      throw new CommandError('allowedColumns must be a list of column ids', 400);
    }
    if (p.canDelete !== undefined && p.canDelete !== null && typeof p.canDelete !== 'boolean') {
      throw new CommandError('canDelete must be true or false', 400);
    }
    return { tableId: p.tableId, allowedColumns: [...new Set(p.allowedColumns)], canDelete: p.canDelete === true };
  });
}

export default function installAdminUsers(server) {
  let nextUserId = 1;
  // Failed sign-ins: per connection, and across the server (a new connection starts no count).
  server.signInLimit = { perConnection: 5, perServer: 20, lockMs: 30_000 };
  const failures = []; // times of failed sign-ins across the server

  const activeAdmins = () => [...server.users.values()].filter((u) => u.role === 'ADMIN' && u.isActive);
  const findUser = (id) => server.users.get(Number(id)) ?? server.users.get(id);

  // Fixtures may store permissions as the real server can deliver them (columns as JSON text);
  // only "save_user_permissions" insists on real lists.
  server.addUser = ({ name, pin, role = 'USER', isActive = true, permissions = [] }) => {
    if (typeof name !== 'string' || !name.trim()) throw new CommandError('Name is required', 400);
    if (typeof pin !== 'string' || !/^\d{4}$/.test(pin)) throw new CommandError('PIN must be 4 digits', 400);
    if (!ROLES.includes(role)) throw new CommandError('Role must be USER or ADMIN', 400);
    if (typeof isActive !== 'boolean') throw new CommandError('isActive must be true or false', 400);
    for (const u of server.users.values()) {
      if (pinMatches(pin, u.pinHash)) throw new CommandError('PIN already in use', 409);
    }
    const user = { id: nextUserId++, name: name.trim(), role, isActive, permissions: structuredClone(permissions ?? []), pinHash: hashPin(pin) };
    server.users.set(user.id, user);
    return publicUser(user);
  };

  // Ends every session of a user and signs out its open connections.
  const revokeSessions = (id) => {
    for (const [t, uid] of server.sessions) if (uid === id) server.sessions.delete(t);
    for (const c of server.conns.values()) {
      if (c.user?.id === id) {
        c.user = null;
        c.token = null;
      }
    }
  };

  const locked = (conn, now) => {
    const { perConnection, perServer, lockMs } = server.signInLimit;
    while (failures.length && now - failures[0] > lockMs) failures.shift();
    const mine = (conn.signInFailures ?? []).filter((t) => now - t <= lockMs);
    conn.signInFailures = mine;
    return mine.length >= perConnection || failures.length >= perServer;
  };

  const cmd = (name, handler, access) => server.registerCommand(name, handler, { access });

  cmd('login', ({ params, conn }) => {
    const now = Date.now();
    if (locked(conn, now)) throw new CommandError('Too many sign-in attempts. Try again later.', 429);
    const pin = typeof params.pin === 'string' ? params.pin : '';
    const user = [...server.users.values()].find((u) => pinMatches(pin, u.pinHash));
    if (!user) {
      conn.signInFailures.push(now);
      failures.push(now);
      throw new CommandError('Invalid PIN', 401);
    }
    if (!user.isActive) throw new CommandError('User is inactive', 403);
    conn.signInFailures = [];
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

  cmd('get_users', () => [...server.users.values()].map(publicUser), 'admin');

  cmd('create_user', (ctx) => {
    const r = ctx.params.request;
    if (!r || typeof r !== 'object') throw new CommandError('request must be an object', 400);
    const u = server.addUser({ name: r.name, pin: r.pin, role: r.role ?? 'USER', isActive: r.isActive ?? true });
    server.dataChanged(ctx, { type: 'user', action: 'create', data: u, id: u.id });
    return u;
  }, 'admin');

  // Name, role and the active flag; the last active administrator keeps both.
  cmd('update_user', (ctx) => {
    const user = findUser(ctx.params.id);
    if (!user) throw new CommandError('User not found', 404);
    const r = ctx.params.request ?? {};
    const next = { ...user };
    if (r.name !== undefined) {
      if (typeof r.name !== 'string' || !r.name.trim()) throw new CommandError('Name is required', 400);
      next.name = r.name.trim();
    }
    if (r.role !== undefined) {
      if (!ROLES.includes(r.role)) throw new CommandError('Role must be USER or ADMIN', 400);
      next.role = r.role;
    }
    if (r.isActive !== undefined) {
      if (typeof r.isActive !== 'boolean') throw new CommandError('isActive must be true or false', 400);
      next.isActive = r.isActive;
    }
    if (r.pin !== undefined) {
      if (typeof r.pin !== 'string' || !/^\d{4}$/.test(r.pin)) throw new CommandError('PIN must be 4 digits', 400);
      for (const u of server.users.values()) {
        if (u !== user && pinMatches(r.pin, u.pinHash)) throw new CommandError('PIN already in use', 409);
      }
      next.pinHash = hashPin(r.pin);
    }
    const wasAdmin = user.role === 'ADMIN' && user.isActive;
    const staysAdmin = next.role === 'ADMIN' && next.isActive;
    if (wasAdmin && !staysAdmin && activeAdmins().length <= 1) {
      throw new CommandError('Cannot remove the last active administrator', 409);
    }
    Object.assign(user, next);
    if (!user.isActive) revokeSessions(user.id);
    server.dataChanged(ctx, { type: 'user', action: 'update', data: publicUser(user), id: user.id });
    return publicUser(user);
  }, 'admin');

  cmd('delete_user', (ctx) => {
    const user = findUser(ctx.params.id);
    if (!user) throw new CommandError('User not found', 404);
    if (user.role === 'ADMIN' && user.isActive && activeAdmins().length <= 1) {
      throw new CommandError('Cannot delete the last active administrator', 409);
    }
    server.users.delete(user.id);
    revokeSessions(user.id);
    server.dataChanged(ctx, { type: 'user', action: 'delete', id: user.id });
    return null;
  }, 'admin');

  // Replaces the user's whole list; the stored user object is changed in place, so signed-in
  // connections of that user see the new rights at once.
  cmd('save_user_permissions', (ctx) => {
    const r = ctx.params.request;
    if (!r || typeof r !== 'object') throw new CommandError('request must be an object', 400);
    const user = findUser(r.userId);
    if (!user) throw new CommandError('User not found', 404);
    user.permissions = checkPermissions(r.permissions);
    server.dataChanged(ctx, { type: 'user', action: 'update', data: publicUser(user), id: user.id });
    return null;
  }, 'admin');

  // The demonstration's third user: a cashier who sees only part of the payments.
  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    server.addUser({
      name: 'Cashier',
      pin: '3579',
      role: 'USER',
      permissions: [
        { tableId: 'bank-payments', allowedColumns: ['slNo', 'pvNo', 'pvDate', 'party', 'description', 'amount', 'status'], canDelete: false },
        { tableId: 'bank-daily-deposits', allowedColumns: ['slNo', 'date', 'salesCashDate', 'description', 'amount', 'documents'], canDelete: true },
      ],
    });
  };

  // Reads a user's stored record by name, PIN hash and all: {name}.
  server.registerControl('user-record', ({ name }) => {
    const user = [...server.users.values()].find((u) => u.name === name);
    return user ? structuredClone(user) : null;
  });
}
