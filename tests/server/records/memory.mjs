// Values the entry fields learn: per table and column, optionally tied to another column's
// value (descriptions per payee). Recording a known value counts it up.
import { CommandError } from '../errors.mjs';
import { assertAdmin } from './rights.mjs';

const text = (v) => (typeof v === 'string' ? v.trim() : '');

export function installFieldMemory(server) {
  const memories = []; // {id, tableId, columnId, linkedColumnId, linkedValue, value, useCount, isActive, updatedAt}
  let nextId = 1;
  server.fieldMemories = memories;
  const cmd = (name, fn, access) => server.registerCommand(name, fn, access ? { access } : undefined);
  const entry = (m) => ({ id: m.id, value: m.value, useCount: m.useCount });

  server.rememberField = ({ tableId, columnId, value, linkedColumnId = null, linkedValue = null }) => {
    const link = text(linkedColumnId) && text(linkedValue) ? [text(linkedColumnId), text(linkedValue)] : [null, null];
    let m = memories.find((x) => x.tableId === tableId && x.columnId === columnId && x.linkedColumnId === link[0] && x.linkedValue === link[1] && x.value.toLowerCase() === value.toLowerCase());
    if (m) m.useCount += 1;
    else {
      m = { id: nextId++, tableId, columnId, linkedColumnId: link[0], linkedValue: link[1], value, useCount: 1, isActive: true };
      memories.push(m);
    }
    m.isActive = true;
    m.updatedAt = new Date().toISOString();
    return m;
  };

  cmd('record_field_memory', ({ params }) => {
    const r = params.request ?? {};
    if (!text(r.tableId) || !text(r.columnId)) throw new CommandError('tableId and columnId are required', 400);
    if (!text(r.value)) throw new CommandError('value is required', 400);
    return entry(server.rememberField({ tableId: text(r.tableId), columnId: text(r.columnId), value: text(r.value), linkedColumnId: r.linkedColumnId, linkedValue: r.linkedValue }));
  });

  // Most used first; with a link, only the values learned for that linked value.
  cmd('get_field_memory', ({ params }) => {
    const linked = text(params.linkedColumnId) && text(params.linkedValue);
    return memories
      .filter((m) => m.isActive && m.tableId === params.tableId && m.columnId === params.columnId)
      .filter((m) => (linked ? m.linkedColumnId === text(params.linkedColumnId) && m.linkedValue?.toLowerCase() === text(params.linkedValue).toLowerCase() : true))
      .sort((a, b) => b.useCount - a.useCount || a.value.localeCompare(b.value))
      .map(entry);
  });

  cmd('get_all_field_memories', () => structuredClone(memories), 'admin');
  // A correction or removal is told to the other connections as a FieldMemory change.
  cmd('update_field_memory', (ctx) => {
    const { params, conn } = ctx;
    assertAdmin(conn.user);
    const m = memories.find((x) => String(x.id) === String(params.id));
    if (!m) throw new CommandError('Field memory not found', 404);
    if (!text(params.request?.value)) throw new CommandError('value is required', 400);
    m.value = text(params.request.value);
    m.updatedAt = new Date().toISOString();
    server.dataChanged(ctx, { type: 'FieldMemory', action: 'update', id: m.id, data: structuredClone(m) });
    return structuredClone(m);
  }, 'admin');
  cmd('delete_field_memory', (ctx) => {
    const { params, conn } = ctx;
    assertAdmin(conn.user);
    const i = memories.findIndex((x) => String(x.id) === String(params.id));
    if (i < 0) throw new CommandError('Field memory not found', 404);
    const [gone] = memories.splice(i, 1);
    server.dataChanged(ctx, { type: 'FieldMemory', action: 'delete', id: gone.id });
    return null;
  }, 'admin');
}
