// ServerApi: the pages' one way to the server and to the native side.
/* eslint-disable @typescript-eslint/no-explicit-any */
import { invokeNative, sendServerCommand } from './api-route';
import { AppLogger } from './logger';
import { getServerHttpBaseUrl } from './ws-client';

export * from './server-commands';
export { CLIENT_ID } from './ws-client';

// ---- native commands ---------------------------------------------------------------------

export const getAppConfig = (): Promise<any> => invokeNative('get_app_config');

export const saveAppConfig = (
  serverUrl?: string | null,
  dbPath?: string | null,
  attachmentsPath?: string | null,
  logsDir?: string | null,
  silentUpdate?: boolean | null,
): Promise<null> =>
  invokeNative('save_app_config', {
    serverUrl: serverUrl ?? null,
    dbPath: dbPath ?? null,
    attachmentsPath: attachmentsPath ?? null,
    logsDir: logsDir ?? null,
    ...(silentUpdate !== undefined ? { silentUpdate } : {}),
  });

export const getServerPort = (): Promise<string> => invokeNative('get_server_port');
export const getLocalIp = (): Promise<string> => invokeNative('get_local_ip');
export const setServerUrl = (url: string): Promise<null> => invokeNative('set_server_url', { url });
export const getServerConnectionStatus = (): Promise<any> => invokeNative('get_server_connection_status');

// The raw answer as one element per byte; an empty file gives no bytes.
function toBytes(answer: unknown): Uint8Array {
  if (answer === null || answer === undefined) return new Uint8Array(0);
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  return Uint8Array.from(answer as ArrayLike<number>);
}

export async function readFileBytes(path: string): Promise<Uint8Array> {
  return toBytes(await invokeNative('read_file_bytes', { path }));
}

// Each path segment is percent-encoded, so names with blanks or "#" stay one address.
function encodePath(fileName: string): string {
  return fileName.split('/').map(encodeURIComponent).join('/');
}

export async function getFileUrl(fileName: string): Promise<string> {
  const base = getServerHttpBaseUrl();
  if (base !== null) return `${base}/attachments/${encodePath(fileName)}`;
  return invokeNative('get_file_url', { fileName });
}

// ---- files -------------------------------------------------------------------------------

// Posts the file to "/api/upload"; any failure there (no address, no answer, a status outside
// 2xx, an answer that is not JSON or holds no text filePath) sends it by "upload_file".
export async function uploadFile(fileName: string, bytes: Uint8Array | ArrayLike<number>): Promise<string> {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  const base = getServerHttpBaseUrl();
  if (base !== null) {
    try {
      const form = new FormData();
      form.append('file', new Blob([data as BlobPart]), fileName);
      const res = await fetch(`${base}/api/upload`, { method: 'POST', body: form });
      if (res.ok) {
        const body = (await res.json()) as { filePath?: unknown } | null;
        if (body !== null && typeof body === 'object' && typeof body.filePath === 'string') return body.filePath;
      }
    } catch {
      // the fall-back below carries the file
    }
  }
  return sendServerCommand('upload_file', { fileName, fileData: Array.from(data) });
}

// ---- required-field settings -------------------------------------------------------------

export async function getRequiredFields(recordKind: string): Promise<any> {
  try {
    const answer = await sendServerCommand('get_app_setting', { key: `requiredFields:${recordKind}` });
    const value = answer?.value;
    if (typeof value === 'string' && value !== '') return JSON.parse(value);
    return {};
  } catch (err) {
    AppLogger.error('Failed to load required fields config:', err);
    return {};
  }
}

export async function saveRequiredFields(recordKind: string, value: unknown): Promise<void> {
  await sendServerCommand('save_app_setting', {
    key: `requiredFields:${recordKind}`,
    request: { value: JSON.stringify(value) },
  });
}
