// What the test server does with commands: "auth" with resumed sessions, and uploads; users and
// sign-in are in extensions/admin-users.mjs, records, settings and the audit log in records/.
// Everything lives in memory.
import { CommandError } from './errors.mjs';

// Commands only an administrator may run.
export const ADMIN_COMMANDS = [
  'create_master_data', 'update_master_data', 'delete_master_data',
];

export function installProtocol(server) {
  server.users = new Map(); // id -> user with pinHash
  server.sessions = new Map(); // token -> user id
  server.pendingUpdate = null;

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

  // Master data: named entries an administrator keeps; no page reads them, but what the commands
  // store is held, so that a write of them can be counted.
  server.masterData = new Map(); // id -> entry
  let nextMaster = 1;
  const masterEntry = (id) => {
    const entry = server.masterData.get(Number(id));
    if (!entry) throw new CommandError('Master data not found', 404);
    return entry;
  };
  const masterRequest = (request) => {
    if (!request || typeof request !== 'object' || Array.isArray(request)) throw new CommandError('request must be an object', 400);
    const { id: _id, ...fields } = request;
    return structuredClone(fields);
  };
  cmd('get_master_data', () => [...server.masterData.values()].map((e) => structuredClone(e)));
  cmd('create_master_data', ({ params }) => {
    const entry = { ...masterRequest(params.request), id: nextMaster++ };
    server.masterData.set(entry.id, entry);
    return structuredClone(entry);
  }, 'admin');
  cmd('update_master_data', ({ params }) => {
    const entry = Object.assign(masterEntry(params.id), masterRequest(params.request));
    return structuredClone(entry);
  }, 'admin');
  cmd('delete_master_data', ({ params }) => {
    masterEntry(params.id);
    server.masterData.delete(Number(params.id));
    return null;
  }, 'admin');

  cmd('upload_file', ({ params }) => {
    if (!Array.isArray(params.fileData)) throw new CommandError('fileData must be a list of bytes', 400);
    return server.storeFile(params.fileName, Uint8Array.from(params.fileData), { key: params.uploadKey });
  });

  server.seed = () => {
    server.addUser({ name: 'Admin', pin: '1234', role: 'ADMIN' });
    server.addUser({ name: 'Clerk', pin: '5678', role: 'USER' });
  };
}
