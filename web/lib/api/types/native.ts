// What the native side answers about its own configuration and connection.
// The persisted settings record; every value is null when absent.
export interface AppConfig {
  server_url: string | null;
  db_path: string | null;
  attachments_path: string | null;
  logs_dir: string | null;
  silent_update: boolean | null;
}

// The last outcome of the native side's own connection to the server.
export interface ConnectionStatus {
  connected: boolean;
  url: string | null;
  error: string | null;
}
