// The server API (with the native updater commands), the page client and the toasts the update
// prompt uses.
import { vi } from "vitest";

export const native = {
  info: { version: "3.2.8", platform: "linux", silentUpdate: false },
  progress: null as null | ((p: { file_name: string; downloaded: number; total: number }) => void),
  getUpdaterInfo: vi.fn(),
  downloadUpdate: vi.fn(),
  launchInstaller: vi.fn(),
  // The window's desktop notifications.
  notify: vi.fn(),
};

export const connection = { base: "http://127.0.0.1:4000" as string | null, wsUrl: "ws://127.0.0.1:4000/ws" };

export const server = { getUpdateInfo: vi.fn(), getAppConfig: vi.fn(), saveAppConfig: vi.fn() };

export const toasts = { info: vi.fn(), success: vi.fn(), error: vi.fn() };

export function resetFakes() {
  native.info = { version: "3.2.8", platform: "linux", silentUpdate: false };
  native.getUpdaterInfo.mockReset().mockImplementation(async () => ({ ...native.info }));
  native.downloadUpdate.mockReset();
  native.launchInstaller.mockReset().mockResolvedValue(null);
  native.notify.mockReset();
  connection.base = "http://127.0.0.1:4000";
  connection.wsUrl = "ws://127.0.0.1:4000/ws";
  server.getUpdateInfo.mockReset();
  server.getAppConfig.mockReset().mockResolvedValue({
    server_url: "ws://s/ws",
    db_path: "/db",
    attachments_path: null,
    logs_dir: null,
    silent_update: null,
  });
  server.saveAppConfig.mockReset().mockResolvedValue(null);
  for (const f of Object.values(toasts)) f.mockReset();
  localStorage.clear();
}

vi.mock("@/lib/server-api", () => ({
  getUpdateInfo: (p: string, v: string) => server.getUpdateInfo(p, v),
  getAppConfig: () => server.getAppConfig(),
  saveAppConfig: (...a: unknown[]) => server.saveAppConfig(...a),
  formatError: (e: unknown) => (e instanceof Error ? e.message : String(e)),
  getUpdaterInfo: () => native.getUpdaterInfo(),
  downloadUpdate: (a: unknown) => native.downloadUpdate(a),
  launchInstaller: (...a: unknown[]) => native.launchInstaller(...a),
  onDownloadProgress: async (h: typeof native.progress) => {
    native.progress = h;
    return () => {
      native.progress = null;
    };
  },
}));

vi.mock("@/lib/notifications/os", () => ({ sendOsNotification: async (t: string, b: string) => native.notify(t, b) }));

vi.mock("@/lib/ws-client", () => ({
  getServerHttpBaseUrl: () => connection.base,
  wsClient: {
    get status() {
      return { url: connection.wsUrl };
    },
  },
}));

vi.mock("sonner", () => ({ toast: toasts }));

vi.mock("@/lib/logger", () => ({ AppLogger: { info: vi.fn(), warn: vi.fn(), error: vi.fn(), debug: vi.fn() } }));
