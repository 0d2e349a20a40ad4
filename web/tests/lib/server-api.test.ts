import { beforeEach, describe, expect, it, vi } from 'vitest';

import { invokeNative, sendServerCommand } from '../../lib/api/transport';
import { STORAGE_KEYS } from '../../lib/constants';
import * as api from '../../lib/server-api';
import { loadServerApi } from '../../lib/server-api-entry';
import { CLIENT_ID, wsClient } from '../../lib/ws-client';
import { errorMessage, settle, until } from './helpers';
import { signedInSuite } from './signed-in';
import { passUndoCheck } from '../support/undo-check-script';

const session = signedInSuite();
const MS = '\\d+\\.\\d{2}ms';

beforeEach(() => {
  session.server.uploadMode = null;
  for (const k of [...session.bridge.answers.keys()]) if (!['get_updater_info', 'log_message'].includes(k)) session.bridge.answers.delete(k);
});

describe('on-demand entry', () => {
  it('gives the same functions and CLIENT_ID as a direct import', async () => {
    const loaded = await loadServerApi();
    expect(loaded.CLIENT_ID).toBe(api.CLIENT_ID);
    expect(Object.keys(loaded).sort()).toEqual(Object.keys(api).sort());
  });
});

// Runs before the test that reloads the modules.
describe('sendServerCommand', () => {
  it('logs the send and the time it took, never the params', async () => {
    await sendServerCommand('check_admin', { secret: 'pin-1234' });
    const lines = session.bridge.logLines('debug');
    expect(lines[0]).toBe('[WS] Sending command: check_admin');
    expect(lines.at(-1)).toMatch(new RegExp(`^\\[WS\\] check_admin finished in ${MS}$`));
    expect(session.bridge.logLines().join('\n')).not.toContain('pin-1234');
  });

  it('logs a failure with the time and the error, and passes the same error on', async () => {
    session.server.script('check_admin', { error: { code: 1, message: 'boom' } }, { times: 1 });
    const r = settle(sendServerCommand('check_admin'));
    await until(r.done);
    expect(errorMessage(r.error())).toBe('boom');
    const [line] = session.bridge.logLines('error');
    expect(line).toMatch(new RegExp(`^\\[WS\\] check_admin failed after ${MS} Error: boom\\n`));
  });

  it('a write lost in a drop is logged as unknown (a warning), never as failed', async () => {
    session.server.script('save_app_setting', { fn: (ctx: { conn: { ws: { terminate(): void } } }) => ctx.conn.ws.terminate() }, { times: 1 });
    const r = settle(api.saveAppSetting(`lost-${Math.random()}`, 'v'));
    await until(r.done);
    expect(session.bridge.logLines('error').filter((l) => l.includes('save_app_setting'))).toEqual([]);
    expect(session.bridge.logLines('warn').some((l) => /save_app_setting: no answer after .*outcome unknown/.test(l))).toBe(true);
    api.settleWrite((r.error() as api.WriteUnknownError).key, { kind: 'released' });
    await until(() => wsClient.status.connected, 15_000);
  });

  it('a caller client_id is replaced and client_id stays last', async () => {
    await sendServerCommand('get_app_setting', { client_id: 'forged', key: 'dateFormat' });
    expect(session.server.received({ command: 'get_app_setting' }).at(-1)!.raw).toContain(`"params":{"key":"dateFormat","client_id":"${CLIENT_ID}"}`);
  });

  it('waits for a reconnection and is then sent and timed', async () => {
    session.server.drop();
    await until(() => wsClient.status.state === 'reconnecting');
    const r = settle(api.getCurrentUser());
    await until(r.done, 5000);
    expect(r.value()).toMatchObject({ name: 'Admin' });
    const debug = session.bridge.logLines('debug');
    expect(debug).toContain('[WS] Not connected, waiting before sending: get_current_user');
    expect(debug.indexOf('[WS] Not connected, waiting before sending: get_current_user')).toBeLessThan(debug.indexOf('[WS] Sending command: get_current_user'));
  });
});

describe('native commands', () => {
  it.each([
    ['saveAppConfig with only an address', () => api.saveAppConfig('ws://h/ws'), 'save_app_config', { serverUrl: 'ws://h/ws', dbPath: null, attachmentsPath: null, logsDir: null }],
    ['saveAppConfig with silentUpdate null', () => api.saveAppConfig('a', 'b', 'c', 'd', null), 'save_app_config', { serverUrl: 'a', dbPath: 'b', attachmentsPath: 'c', logsDir: 'd', silentUpdate: null }],
    ['saveAppConfig with silentUpdate true', () => api.saveAppConfig(null, null, null, null, true), 'save_app_config', { serverUrl: null, dbPath: null, attachmentsPath: null, logsDir: null, silentUpdate: true }],
    ['getAppConfig', () => api.getAppConfig(), 'get_app_config', {}],
    ['getServerPort', () => api.getServerPort(), 'get_server_port', {}],
    ['getLocalIp', () => api.getLocalIp(), 'get_local_ip', {}],
    ['setServerUrl', () => api.setServerUrl('h:1'), 'set_server_url', { url: 'h:1' }],
    ['getServerConnectionStatus', () => api.getServerConnectionStatus(), 'get_server_connection_status', {}],
    ['readFileBytes', () => api.readFileBytes('/tmp/a'), 'read_file_bytes', { path: '/tmp/a' }],
  ])('%s', async (_name, call, cmd, args) => {
    session.bridge.answers.set(cmd, () => null);
    await call();
    const sent = session.bridge.calls.filter((c) => c.cmd === cmd);
    expect(sent.length).toBe(1);
    expect(JSON.stringify(sent[0].args)).toBe(JSON.stringify({ ...args, client_id: CLIENT_ID }));
  });

  it.each([
    ['a list', [1, 2, 3], '[3 bytes]'],
    ['a byte array', new Uint8Array(4), '[4 bytes]'],
    ['an empty text', '', '[binary data]'],
  ])('logs fileData given as %s by its size only', async (_name, fileData, shown) => {
    session.bridge.answers.set('x_cmd', () => 1);
    await invokeNative('x_cmd', { name: 'a', fileData });
    expect(session.bridge.logLines('debug')[0]).toBe(`[Native] Invoking x_cmd {"name":"a","fileData":"${shown}","client_id":"${CLIENT_ID}"}`);
    expect(session.bridge.calls.find((c) => c.cmd === 'x_cmd')!.args!.fileData).toBe(fileData);
  });

  it('a native failure is passed on unchanged and logged with its time', async () => {
    session.bridge.answers.set('get_app_config', () => {
      throw 'expected value at line 1 column 2';
    });
    const r = settle(api.getAppConfig());
    await until(r.done);
    expect(r.error()).toBe('expected value at line 1 column 2');
    expect(session.bridge.logLines('error')[0]).toMatch(new RegExp(`^\\[Native\\] get_app_config failed after ${MS} expected value at line 1 column 2$`));
  });

  it.each([
    ['raw bytes', new Uint8Array([1, 2]).buffer, [1, 2]],
    ['a byte view', new Uint8Array([9]), [9]],
    ['no bytes', null, []],
  ])('readFileBytes turns %s into a byte array', async (_name, answer, want) => {
    session.bridge.answers.set('read_file_bytes', () => answer);
    const bytes = await api.readFileBytes('/x');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual(want);
  });
});

describe('files', () => {
  it('uploads over HTTP and answers the stored path', async () => {
    const path = await api.uploadFile('scan 1.pdf', new Uint8Array([1, 2, 3]));
    expect(path).toMatch(/^[0-9a-f-]{36}\.pdf$/);
    expect([...session.server.files.get(path)!.data]).toEqual([1, 2, 3]);
    expect(session.server.received({ command: 'upload_file' })).toEqual([]);
  });

  it('uploads a picked file over HTTP with every byte', async () => {
    const file = new File([new Uint8Array([0, 13, 10, 45, 45, 255])], 'pick.pdf');
    const path = await api.uploadFile('scan.pdf', file);
    expect([...session.server.files.get(path)!.data]).toEqual([0, 13, 10, 45, 45, 255]);
    expect(session.server.received({ command: 'upload_file' })).toEqual([]);
  });

  it.each([
    ['blanks and a hash', 'scan #1 (copy).pdf'],
    ['quotes, CR and LF', 'a "b"\r\nc.png'],
    ['slashes and dots', '../x/..\\y.pdf'],
    ['a control character', 'bell\u0007.jpg'],
    ['letters beyond ASCII', 'فاتورة-é.pdf'],
  ])('keeps a name with %s as given over HTTP, and every byte', async (_name, fileName) => {
    // Bytes that read like the form's own lines.
    const data = new TextEncoder().encode('\r\n--\r\n------VelkFormBoundary--\r\n\u0000');
    const path = await api.uploadFile(fileName, data);
    const stored = session.server.files.get(path)!;
    expect(stored.originalName).toBe(fileName);
    expect([...stored.data]).toEqual([...data]);
    expect(session.server.received({ command: 'upload_file' })).toEqual([]);
  });

  it.each([
    ['a 404', { status: 404, body: '{}' }],
    ['a body that is not JSON', { status: 200, body: 'OK' }],
    ['a JSON null', { status: 200, body: 'null' }],
    ['an answer without filePath', { status: 200, body: '{"ok":true}' }],
    ['a filePath that is not text', { status: 200, body: '{"filePath":5}' }],
    ['a closed connection', { destroy: true }],
  ])('falls back to "upload_file" after %s', async (_name, mode) => {
    session.server.uploadMode = mode;
    const path = await api.uploadFile('a.txt', [104, 105]);
    expect(path).toMatch(/\.txt$/);
    expect([...session.server.files.get(path)!.data]).toEqual([104, 105]);
    expect(session.server.received({ command: 'upload_file' }).at(-1)!.params).toMatchObject({ fileName: 'a.txt', fileData: [104, 105] });
  });

  it.each([
    ['too large (413)', 'big.pdf', 2, 'File too large: 3 bytes; the limit is 2 bytes'],
    ['of a type the store does not keep (415)', 'tool.exe', 100, 'File type not allowed: .exe'],
  ])('a file the server refused as %s fails with its text and is not sent again over the WebSocket', async (_name, fileName, limit, text) => {
    const before = session.server.files.size;
    const sent = session.server.received({ command: 'upload_file' }).length;
    await session.server.control('upload-limit', { bytes: limit });
    try {
      await expect(api.uploadFile(fileName, [1, 2, 3])).rejects.toThrow(text);
    } finally {
      await session.server.control('upload-limit', {});
    }
    // A later command on the same connection: whatever the upload sent is in by then.
    await api.getCurrentUser();
    expect(session.server.received({ command: 'upload_file' })).toHaveLength(sent);
    expect(session.server.files.size).toBe(before);
  });

  it('falls back to "upload_file" with the bytes of a picked file', async () => {
    session.server.uploadMode = { status: 500, body: '{}' };
    const path = await api.uploadFile('scan.pdf', new File([new Uint8Array([0, 255, 7])], 'pick.pdf'));
    expect([...session.server.files.get(path)!.data]).toEqual([0, 255, 7]);
    expect(session.server.received({ command: 'upload_file' }).at(-1)!.params).toMatchObject({ fileName: 'scan.pdf', fileData: [0, 255, 7] });
  });

  it('getFileUrl with a known base encodes each segment and makes no native call', async () => {
    expect(await api.getFileUrl('2025/scan #1.pdf')).toBe(`http://127.0.0.1:${session.server.port}/attachments/2025/scan%20%231.pdf`);
    expect(session.bridge.calls.filter((c) => c.cmd === 'get_file_url')).toEqual([]);
  });

  it('without an address, getFileUrl asks the native side and uploadFile fails at once', async () => {
    vi.resetModules();
    const fresh = await import('../../lib/server-api');
    session.bridge.answers.set('get_file_url', () => {
      throw 'Not connected to server';
    });
    await expect(fresh.getFileUrl('a.pdf')).rejects.toBe('Not connected to server');
    expect(session.bridge.calls.find((c) => c.cmd === 'get_file_url')!.args).toMatchObject({ fileName: 'a.pdf' });
    await expect(fresh.uploadFile('a.pdf', [1])).rejects.toThrow('Not connected to server \u2014 check the server URL and that it is running');
    expect(session.bridge.logLines('error').filter((l) => l.includes('upload_file failed after'))).toEqual([]);
  });
});

describe('results', () => {
  it.each([
    ['an error object', new Error('Connection closed'), 'Connection closed'],
    ['a native error text', 'Not connected to server', 'Not connected to server'],
    ['a number', 42, '42'],
    ['null', null, 'null'],
  ])('formatError of %s', (_name, value, want) => {
    expect(api.formatError(value)).toBe(want);
  });

  it.each([
    ['a text object', '{"a":1}', { a: 1 }],
    ['text that is not JSON', 'nope', null],
    ['an object', { a: 2 }, { a: 2 }],
    ['null', null, null],
  ])('getAuditLogs with a diff that is %s', async (_name, diff, want) => {
    session.server.script('get_audit_logs', { result: [{ id: 1, diff }, { id: 2 }] }, { times: 1 });
    expect(await api.getAuditLogs('X', 1)).toEqual([{ id: 1, diff: want }, { id: 2 }]);
  });

  it('getRecentActivities parses the diffs of its logs and keeps its other members', async () => {
    session.server.script('get_recent_activities', { result: { total: 3, logs: [{ diff: '[1]' }] } }, { times: 1 });
    expect(await api.getRecentActivities({ year: 2025 })).toEqual({ total: 3, logs: [{ diff: [1] }] });
  });

  it('getRecentActivities fails on a result of another shape', async () => {
    session.server.script('get_recent_activities', { result: [] }, { times: 1 });
    await expect(api.getRecentActivities({})).rejects.toThrow();
  });

  it('undoAction turns a failure into an outcome and logs it', async () => {
    session.server.script('undo_action', { error: { code: 1, message: 'Nothing to undo' } }, { times: 1 });
    expect(await api.undoAction('BANK_PAYMENT', 5, passUndoCheck(session.server, 'undo_action', { entityId: 5 }))).toEqual({ success: false, message: 'Nothing to undo' });
    expect(session.bridge.logLines('debug')).toContain('[Audit] Undoing last action for BANK_PAYMENT:5');
    expect(session.bridge.logLines('error')).toContain('[Audit] Undo failed for BANK_PAYMENT:5 {"error":"Nothing to undo"}');
  });

  it.each([
    ['a result that says success false', { success: false, undone: 2 }, { success: false }],
    ['a result without success', { undone: 1 }, { success: true, undone: 1 }],
    ['no result', null, { success: true }],
  ])('undoBatch with %s', async (_name, result, want) => {
    session.server.script('undo_batch', { result }, { times: 1 });
    expect(await api.undoBatch('b1', passUndoCheck(session.server, 'undo_batch', { batchId: 'b1' }))).toEqual(want);
  });

  // A refusal in a successful frame is a refusal, whether or not the outcome keeps the result.
  it.each([
    ['undoAction', () => api.undoAction('BANK_PAYMENT', 5, passUndoCheck(session.server, 'undo_action', { entityId: 5 })), 'undo_action', 'Nothing to undo'],
    ['redoAction', () => api.redoAction('BANK_PAYMENT', 5, passUndoCheck(session.server, 'redo_action', { entityId: 5 })), 'redo_action', 'Nothing to redo'],
    ['redoBatch', () => api.redoBatch('b1', passUndoCheck(session.server, 'redo_batch', { batchId: 'b1' })), 'redo_batch', 'Nothing to redo'],
  ] as const)('%s answered {success: false, message} is that refusal', async (_name, call, command, message) => {
    session.server.script(command, { result: { success: false, message } }, { times: 1 });
    expect(await call()).toEqual({ success: false, message });
  });

  it('redoAction drops the server result', async () => {
    session.server.script('redo_action', { result: { x: 1 } }, { times: 1 });
    expect(await api.redoAction('X', 1, passUndoCheck(session.server, 'redo_action', { entityType: 'X' }))).toEqual({ success: true });
  });

  it.each([
    ['no stored setting', null, {}, false],
    ['an empty value', { value: '' }, {}, false],
    ['JSON text', { value: '{"date":true}' }, { date: true }, false],
    ['text that is not JSON', { value: '{oops' }, {}, true],
  ])('getRequiredFields with %s', async (_name, result, want, logs) => {
    session.server.script('get_app_setting', { result }, { times: 1 });
    expect(await api.getRequiredFields('BANK_PAYMENT')).toEqual(want);
    expect(session.bridge.logLines('error').some((l) => l.startsWith('Failed to load required fields config:'))).toBe(logs);
  });
});

describe('session token', () => {
  it('login stores the session; logout sends it and clears it even when it fails', async () => {
    await api.login('5678');
    const token = wsClient.currentSessionToken!;
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.SESSION)!)).toEqual({ token, url: session.server.wsUrl });
    session.server.script('logout', { error: { code: 1, message: 'server busy' } }, { times: 1 });
    await expect(api.logout()).rejects.toThrow('server busy');
    expect(session.server.received({ command: 'logout' }).at(-1)!.params.session_token).toBe(token);
    expect(wsClient.currentSessionToken).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.SESSION)).toBeNull();
    await api.login('1234');
  });

  it('a login result without sessionToken clears the token', async () => {
    wsClient.setSessionToken('old');
    session.server.script('login', { result: { name: 'X' } }, { times: 1 });
    await api.login('0000');
    expect(wsClient.currentSessionToken).toBeNull();
  });

  it('a failed login leaves the token alone', async () => {
    wsClient.setSessionToken('kept');
    await expect(api.login('0000')).rejects.toThrow('Invalid PIN');
    expect(wsClient.currentSessionToken).toBe('kept');
  });
});
