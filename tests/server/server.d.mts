// Types of the test server for TypeScript tests.
export interface Received {
  conn: number;
  id: unknown;
  command: unknown;
  params: Record<string, unknown>;
  raw: string;
  at: number;
}
export interface StoredUser {
  id: number;
  name: string;
  role: string;
  isActive: boolean;
  permissions: Array<{ tableId: string; allowedColumns: unknown; canDelete?: boolean }>;
  pinHash: string;
}
export type ScriptedReply = Record<string, unknown>;
export declare class CommandError extends Error {
  constructor(message: string, code?: number, data?: unknown);
  code: number;
  data: unknown;
}
export declare class TestServer {
  host: string;
  port: number;
  controlPort?: number;
  url: string;
  wsUrl: string;
  enforceAccess: boolean;
  upgradeMode: 'accept' | 'refuse' | 'hang';
  probeMode: Record<string, unknown> | null;
  uploadMode: Record<string, unknown> | null;
  pendingUpdate: unknown;
  files: Map<string, { data: Buffer; originalName: string }>;
  /** Statement lines per year and their imports (extensions/statements.mjs). */
  statements: {
    years: Map<number, Map<string, Record<string, any>>>;
    imports: Map<string, Record<string, any>>;
    linesOf(year?: number | null): Array<Record<string, any>>;
    findLine(id: string): Record<string, any> | undefined;
    duplicateIndexes(rows: unknown[]): number[];
    /** Reconciliation links by statement line id (extensions/reconciliation.mjs). */
    links: Map<string, Record<string, any>>;
    /** Statement ids kept out of auto add. */
    autoAddIgnored: Set<string>;
  };
  settings: Map<string, unknown>;
  // Record kind -> stored records by id; recordStore lists a kind's records of a year.
  records: Map<string, Map<unknown, Record<string, unknown>>>;
  recordStore: { list(kind: string, year?: number): Record<string, any>[] };
  auditLog: Record<string, unknown>[];
  /** "name-only": audit entries are answered without this server's own `userId` and `year`. */
  auditShape: 'full' | 'name-only';
  laterChangeRefusal: boolean;
  // Page configurations by table id, and document configurations by kind and document type.
  pageConfigs: Map<string, { allowSavingWithoutDocs: boolean; slNoConfig: { restartEveryYear: boolean } }>;
  documentConfigs: Map<string, Map<string, { documentType: string; isRequired: boolean; namingFormat: string }>>;
  // Users with their stored permissions and PIN hashes (extensions/admin-users.mjs).
  users: Map<number, StoredUser>;
  // Notices waiting for each user until marked read (extensions/activity.mjs).
  pendingNotifications: { id: number; title: string; body: string; dedupKey: string; table: string; readBy: Set<number> }[];
  // Session token -> user id, made by a sign-in and resumed by "auth".
  sessions: Map<string, number>;
  signInLimit: { perConnection: number; perServer: number; lockMs: number };
  // Tally's settings and last sync (extensions/tally.mjs).
  tally: { settings: Record<string, unknown>; sync: Record<string, unknown> };
  // Values the entry fields learned (records/memory.mjs).
  fieldMemories: { id: number; tableId: string; columnId: string; linkedColumnId: string | null; linkedValue: string | null; value: string; useCount: number; isActive: boolean }[];
  rememberField(m: { tableId: string; columnId: string; value: string; linkedColumnId?: string | null; linkedValue?: string | null }): { id: number; value: string; useCount: number; isActive: boolean };
  // Command name -> its handler and access level.
  commands: Map<string, { handler: (ctx: any) => unknown; access: string }>;
  registerCommand(name: string, handler: (ctx: any) => unknown, opts?: { access?: 'open' | 'user' | 'admin' }): void;
  registerControl(name: string, fn: (body: any) => unknown): void;
  registerHttp(method: string, prefix: string, handler: (req: any, res: any, body: Buffer, url: URL) => unknown): void;
  control(name: string, body?: Record<string, unknown>): Promise<unknown>;
  script(command: string, reply: ScriptedReply, opts?: { times?: number }): void;
  clearScripts(command?: string): void;
  received(filter?: { command?: string; conn?: number }): Received[];
  waitForCommand(command: string, opts?: { count?: number; timeoutMs?: number }): Promise<Received[]>;
  push(event: string, data?: unknown, opts?: { to?: number; except?: number }): number;
  sendRaw(text: string, opts?: { to?: number; except?: number; binary?: boolean }): number;
  /** Pushes to a user's connections (by name) or to one connection are lost while `lose` holds (default true). */
  losePushes(opts: { user?: string; conn?: number; lose?: boolean }): void;
  drop(opts?: { conn?: number; code?: number; reason?: string; terminate?: boolean }): number;
  setAccepting(on: boolean): Promise<void>;
  connections(): { id: number; authed: boolean; user: string | null; appVersion: unknown; platform: unknown }[];
  addUser(u: { name: string; pin: string; role?: string; permissions?: { tableId: string; allowedColumns: string[] | string; canDelete?: boolean }[] }): Record<string, unknown>;
  resetSteering(): void;
  close(): Promise<void>;
  receivedLog: Received[];
  httpLog: { method: string; path: string }[];
}
export declare function startTestServer(opts?: Record<string, unknown>): Promise<TestServer>;
