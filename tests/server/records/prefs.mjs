// Each user's column layout per table: order, widths and display types, replaced whole by a save.
import { CommandError } from '../errors.mjs';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export function installTablePreferences(server) {
  server.tablePreferences = new Map(); // "user id|table id" -> {settings, columnTypes}
  const key = (conn, tableId) => `${conn.user.id}|${tableId}`;
  const tableIdOf = (params) => {
    if (typeof params.tableId !== 'string' || params.tableId.trim() === '') throw new CommandError('tableId is required', 400);
    return params.tableId;
  };

  server.registerCommand('get_table_preferences', ({ params, conn }) => structuredClone(server.tablePreferences.get(key(conn, tableIdOf(params))) ?? null));
  server.registerCommand('save_table_preferences', ({ params, conn }) => {
    const tableId = tableIdOf(params);
    const { settings, columnTypes } = params.request ?? {};
    if (!isObject(settings)) throw new CommandError('settings must be an object', 400);
    if (columnTypes !== undefined && columnTypes !== null && !isObject(columnTypes)) throw new CommandError('columnTypes must be an object', 400);
    server.tablePreferences.set(key(conn, tableId), { tableId, settings: structuredClone(settings), columnTypes: structuredClone(columnTypes ?? {}) });
    return null;
  });
}
