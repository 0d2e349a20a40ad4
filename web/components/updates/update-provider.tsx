"use client";

// The page's update state: the running identity, announcements from the server, the download
// with its progress, and the install. One provider per page load; views read it through
// useAppUpdate.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { toast } from "sonner";

import { EVENTS } from "@/lib/constants";
import { formatBytes } from "@/lib/format";
import { AppLogger } from "@/lib/logger";
import { sendOsNotification } from "@/lib/notifications/os";
import {
  downloadUpdate,
  getUpdateInfo,
  getUpdaterInfo,
  launchInstaller,
  onDownloadProgress,
  type UpdaterInfo,
} from "@/lib/server-api";
import {
  downloadAddress,
  isMacDmg,
  isNewerVersion,
  isSecureChannel,
  isValidAnnouncement,
  type UpdateAnnouncement,
} from "@/lib/updater/announcement";
import { clearSnooze, readSnooze, snoozeVersion } from "@/lib/updater/snooze";
import { getServerHttpBaseUrl, wsClient } from "@/lib/ws-client";

export type UpdateStatus = "idle" | "available" | "downloading" | "ready" | "error";

interface UpdateState {
  status: UpdateStatus;
  update: UpdateAnnouncement | null;
  progress: number;
  installerPath: string | null;
  error: string | null;
  checking: boolean;
  // The update came over a channel a silent install may trust (wss:// or an https:// download).
  secure: boolean;
}

export interface AppUpdate extends Omit<UpdateState, "secure"> {
  isMacDmg: boolean;
  currentVersion: string | null;
  silentUpdate: boolean;
  checkNow: () => Promise<void>;
  download: () => void;
  installNow: () => Promise<void>;
  installReadySilently: () => Promise<void>;
  dismiss: () => void;
  retry: () => void;
}

const INITIAL: UpdateState = {
  status: "idle",
  update: null,
  progress: 0,
  installerPath: null,
  error: null,
  checking: false,
  secure: true,
};

const UpdateContext = createContext<AppUpdate | null>(null);

const messageOf = (err: unknown): string => (err instanceof Error ? err.message : String(err));
const clamp01 = (n: number) => (Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0);

export function UpdateProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<UpdateState>(INITIAL);
  const [identity, setIdentity] = useState<UpdaterInfo | null>(null);
  const stateRef = useRef(state);
  const identityRef = useRef(identity);
  const offered = useRef<string | null>(null);
  const installing = useRef(false);

  const update = useCallback((change: Partial<UpdateState>) => {
    stateRef.current = { ...stateRef.current, ...change };
    setState(stateRef.current);
  }, []);

  useEffect(() => {
    let live = true;
    getUpdaterInfo().then(
      (info) => {
        if (!live) return;
        identityRef.current = info;
        setIdentity(info);
      },
      (err) => AppLogger.error("[Updater] Failed to resolve updater identity:", err),
    );
    return () => {
      live = false;
    };
  }, []);

  const secureFor = useCallback((a: UpdateAnnouncement): boolean => {
    const base = getServerHttpBaseUrl();
    return base !== null && isSecureChannel(wsClient.status.url, downloadAddress(base, a.file.name));
  }, []);

  // Silent only when configured and the channel is trusted; otherwise the user is asked.
  const silentFor = useCallback(
    (a: UpdateAnnouncement): boolean => !!identityRef.current?.silentUpdate && secureFor(a),
    [secureFor],
  );

  const offer = useCallback(
    (a: UpdateAnnouncement) => {
      offered.current = a.version;
      update({ update: a, error: null, installerPath: null, progress: 0, status: "available", secure: secureFor(a) });
      AppLogger.info(`[Updater] Offering v${a.version} (${a.file.name}) — awaiting user action`);
    },
    [update, secureFor],
  );

  const startDownload = useCallback(
    async (a: UpdateAnnouncement) => {
      const base = getServerHttpBaseUrl();
      if (base === null) {
        update({ update: a, error: "Not connected to the server.", status: "error" });
        return;
      }
      const secure = secureFor(a);
      const silent = !!identityRef.current?.silentUpdate && secure;
      offered.current = a.version;
      update({ update: a, error: null, installerPath: null, progress: 0, status: "downloading", secure });
      AppLogger.info(`[Updater] Downloading v${a.version} (${a.file.name})`);
      toast.info(`Downloading VELK v${a.version}`, { description: `${formatBytes(a.file.size)} — you can keep working.` });
      try {
        const path = await downloadUpdate({
          fileName: a.file.name,
          downloadUrl: downloadAddress(base, a.file.name),
          expectedSha256: a.file.sha256,
          expectedSize: a.file.size,
        });
        if (offered.current !== a.version) return;
        update({ installerPath: path, progress: 1, status: "ready" });
        if (silent) {
          AppLogger.info(`[Updater] Silent mode — v${a.version} ready; waiting for idle restart`);
          toast.success(`VELK v${a.version} downloaded`, { description: "It will restart after 15 minutes without activity." });
          void sendOsNotification("VELK update ready", `Version ${a.version} will install after 15 minutes without activity.`);
        } else {
          toast.success(`VELK v${a.version} downloaded`, { description: "One click to install." });
          void sendOsNotification("VELK update ready", `Version ${a.version} downloaded — open VELK to install.`);
        }
      } catch (err) {
        if (offered.current !== a.version) return;
        update({ error: messageOf(err), status: "error" });
        AppLogger.error("[Updater] Download failed:", err);
      }
    },
    [update, secureFor],
  );

  // Announcements pushed by the server or carried by an "auth" result.
  useEffect(() => {
    const onAnnouncement = (e: Event) => {
      const id = identityRef.current;
      if (!id) return;
      const detail = (e as CustomEvent<unknown>).detail;
      if (!isValidAnnouncement(detail)) {
        AppLogger.warn("[Updater] Ignoring malformed update announcement");
        return;
      }
      if (detail.platform !== id.platform || !isNewerVersion(detail.version, id.version)) return;
      if (readSnooze()?.version === detail.version || offered.current === detail.version) return;
      if (silentFor(detail)) void startDownload(detail);
      else offer(detail);
    };
    window.addEventListener(EVENTS.APP_UPDATE_AVAILABLE, onAnnouncement);
    return () => window.removeEventListener(EVENTS.APP_UPDATE_AVAILABLE, onAnnouncement);
  }, [offer, startDownload, silentFor]);

  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let live = true;
    onDownloadProgress((p) => {
      const s = stateRef.current;
      if (!s.update || s.status !== "downloading" || p.file_name !== s.update.file.name) return;
      update({ progress: clamp01(p.downloaded / (p.total === 0 ? 1 : p.total)) });
    }).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      (err) => AppLogger.error("[Updater] Failed to listen for download progress:", err),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [update]);

  const checkNow = useCallback(async () => {
    const id = identityRef.current;
    if (!id) return;
    update({ checking: true });
    try {
      const r = await getUpdateInfo(id.platform, id.version);
      const found =
        r.update_available && r.file
          ? {
              platform: r.platform ?? id.platform,
              version: r.latest_version ?? id.version,
              file: { name: r.file.name, size: r.file.size, sha256: r.file.sha256 },
            }
          : null;
      // Checked like a pushed announcement: never another platform, never a downgrade.
      if (found && !isValidAnnouncement(found)) {
        AppLogger.warn("[Updater] Ignoring malformed update announcement");
        toast.error("Update check failed: the server's answer is not a valid update");
      } else if (found && found.platform === id.platform && isNewerVersion(found.version, id.version)) {
        clearSnooze();
        if (stateRef.current.status !== "downloading") {
          if (silentFor(found)) void startDownload(found);
          else {
            offer(found);
            toast.success(`VELK v${found.version} is available`, { description: "Click Update to download it." });
          }
        }
      } else {
        toast.success("You're up to date", { description: `VELK v${id.version} is the latest.` });
      }
    } catch (err) {
      AppLogger.error("[Updater] Manual check failed:", err);
      toast.error(`Update check failed: ${messageOf(err)}`);
    } finally {
      update({ checking: false });
    }
  }, [update, offer, startDownload, silentFor]);

  const download = useCallback(() => {
    const s = stateRef.current;
    if (s.status === "available" && s.update) void startDownload(s.update);
  }, [startDownload]);

  const installNow = useCallback(async () => {
    const { installerPath: path, secure } = stateRef.current;
    if (!path) return;
    try {
      // An update from a channel the silent install does not trust runs with the installer's own
      // prompts, whatever the configuration says by now.
      await (secure ? launchInstaller(path) : launchInstaller(path, false));
      toast.info("Installer launched", { description: "Follow the installer steps, then reopen VELK." });
    } catch (err) {
      AppLogger.error("[Updater] Launch failed:", err);
      toast.error(`Could not launch installer: ${messageOf(err)}`);
    }
  }, []);

  const installReadySilently = useCallback(async () => {
    const s = stateRef.current;
    if (!s.installerPath) {
      update({ error: "No verified installer is available.", status: "error" });
      throw new Error("No verified installer is available.");
    }
    if (installing.current) return;
    installing.current = true;
    const version = s.update?.version ?? "unknown version";
    let info: UpdaterInfo;
    try {
      info = await getUpdaterInfo();
    } catch (err) {
      AppLogger.error("[Updater] Could not verify silent-update policy:", err);
      update({ error: messageOf(err), status: "error" });
      toast.error(`Could not verify the update policy: ${messageOf(err)}`);
      installing.current = false;
      throw err;
    }
    if (!info.silentUpdate || !stateRef.current.secure) {
      const text = "Silent updates were disabled — install manually instead.";
      update({ error: text, status: "error" });
      toast.info(text);
      installing.current = false;
      throw new Error(text);
    }
    AppLogger.info(`[Updater] Silent mode — installing v${version} after idle countdown`);
    void sendOsNotification("VELK updating", `Installing v${version} — the app will restart shortly.`);
    try {
      await launchInstaller(s.installerPath);
    } catch (err) {
      installing.current = false;
      AppLogger.error("[Updater] Silent install launch failed:", err);
      update({ error: messageOf(err), status: "error" });
      toast.error(`Could not start the update: ${messageOf(err)}`);
      throw err;
    }
  }, [update]);

  const dismiss = useCallback(() => {
    const s = stateRef.current;
    if (s.status === "downloading") return;
    if (s.update) snoozeVersion(s.update.version);
    offered.current = null;
    update({ update: null, installerPath: null, error: null, progress: 0, status: "idle" });
  }, [update]);

  const retry = useCallback(() => {
    const s = stateRef.current;
    if (!s.update) return;
    update({ error: null });
    void startDownload(s.update);
  }, [update, startDownload]);

  const value = useMemo<AppUpdate>(() => {
    const { secure, ...shown } = state;
    return {
      ...shown,
      isMacDmg: isMacDmg(state.update?.file.name),
      currentVersion: identity?.version ?? null,
      silentUpdate: !!identity?.silentUpdate && secure,
      checkNow,
      download,
      installNow,
      installReadySilently,
      dismiss,
      retry,
    };
  }, [state, identity, checkNow, download, installNow, installReadySilently, dismiss, retry]);

  return <UpdateContext.Provider value={value}>{children}</UpdateContext.Provider>;
}

export function useAppUpdate(): AppUpdate {
  const value = useContext(UpdateContext);
  if (!value) throw new Error("useAppUpdate must be used within UpdateProvider");
  return value;
}
