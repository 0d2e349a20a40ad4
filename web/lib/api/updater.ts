// The updater's native commands and progress event. They go straight through the bridge, without
// client_id, as the native updater expects.
import { invoke, listen, type UnlistenFn } from "../bridge";

export interface UpdaterInfo {
  version: string;
  platform: string;
  silentUpdate: boolean;
}

export interface DownloadProgress {
  file_name: string;
  downloaded: number;
  total: number;
}

export const UPDATE_DOWNLOAD_PROGRESS = "UPDATE_DOWNLOAD_PROGRESS";

export const getUpdaterInfo = (): Promise<UpdaterInfo> => invoke<UpdaterInfo>("get_updater_info");

export const downloadUpdate = (args: {
  fileName: string;
  downloadUrl: string;
  expectedSha256: string;
  expectedSize: number;
}): Promise<string> => invoke<string>("download_update", args);

/** `silent` false asks for the installer's own prompts whatever the configuration says. */
export const launchInstaller = (installerPath: string, silent?: false): Promise<null> =>
  invoke<null>("launch_installer", silent === undefined ? { installerPath } : { installerPath, silent });

export const onDownloadProgress = (handler: (p: DownloadProgress) => void): Promise<UnlistenFn> =>
  listen<DownloadProgress>(UPDATE_DOWNLOAD_PROGRESS, (e) => handler(e.payload));
