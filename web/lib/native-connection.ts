// What the connection gate, the login page and the server page share about the native side:
// the configured address, waiting for the native connection, and saving the address alone.
import * as ServerApi from './server-api';
import type { AppConfig, ConnectionStatus } from './server-api';

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The configured address; absent is null, while an empty text is an address like any other.
export function configuredServerUrl(config: AppConfig | null | undefined): string | null {
  const url = config?.server_url;
  return typeof url === 'string' ? url : null;
}

// Asks the native side for its status until it reports connected, at most `questions` times,
// `intervalMs` apart; with `waitAfterLast` the last negative answer is waited out too. Answers
// the last status.
export async function askNativeStatus(options: {
  questions: number;
  intervalMs: number;
  waitAfterLast: boolean;
}): Promise<ConnectionStatus | null> {
  let status: ConnectionStatus | null = null;
  for (let asked = 1; asked <= options.questions; asked++) {
    status = await ServerApi.getServerConnectionStatus();
    if (status?.connected) return status;
    if (asked < options.questions || options.waitAfterLast) await sleep(options.intervalMs);
  }
  return status;
}

// Saves only the address; the configuration's other values are read first and kept.
export async function saveServerAddress(serverUrl: string | null): Promise<void> {
  const config = await ServerApi.getAppConfig();
  await ServerApi.saveAppConfig(
    serverUrl,
    config?.db_path ?? null,
    config?.attachments_path ?? null,
    config?.logs_dir ?? null,
    config?.silent_update ?? undefined,
  );
}
