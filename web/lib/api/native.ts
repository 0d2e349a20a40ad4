// The native side's own commands: configuration, addresses, connection status and local files.
import { getServerHttpBaseUrl } from '../ws-client';
import { invokeNative } from './transport';
import type { AppConfig, ConnectionStatus } from './types/native';

export const getAppConfig = (): Promise<AppConfig> => invokeNative('get_app_config');

// A left-out silentUpdate is left out of the arguments; the other values go as null.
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
export const getServerConnectionStatus = (): Promise<ConnectionStatus> => invokeNative('get_server_connection_status');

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

// The window's desktop notifications, through the framework's notification facility.
export const isNotificationPermissionGranted = (): Promise<boolean> => invokeNative('notification|is_permission_granted');
export const showOsNotification = (title: string, body: string): Promise<null> => invokeNative('notification|notify', { title, body });
