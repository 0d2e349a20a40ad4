// Each user's keyboard shortcut overrides, replaced whole by every save.
import { CommandError } from '../errors.mjs';

export default function installShortcuts(server) {
  server.shortcuts = new Map(); // user id -> [{actionId, binding}]

  server.registerCommand('get_user_shortcuts', ({ conn }) => structuredClone(server.shortcuts.get(conn.user.id) ?? []));
  server.registerCommand('save_user_shortcuts', ({ conn, params }) => {
    const list = params.request?.shortcuts;
    if (!Array.isArray(list)) throw new CommandError('shortcuts must be a list', 400);
    server.shortcuts.set(conn.user.id, list.map(({ actionId, binding }) => ({ actionId, binding })));
    return null;
  });

  // Read or set one user's overrides by name: {name, shortcuts?}.
  server.registerControl('shortcuts', ({ name, shortcuts }) => {
    const user = [...server.users.values()].find((u) => u.name === name);
    if (!user) throw new Error(`no user ${name}`);
    if (Array.isArray(shortcuts)) server.shortcuts.set(user.id, shortcuts);
    return server.shortcuts.get(user.id) ?? [];
  });
}
