// How the activity feed names things: per action its colour, icon, verb and badge; kind labels;
// the kind filter; and the texts of undo and redo by keyboard.

export type ActionTone =
  | "green"
  | "blue"
  | "teal"
  | "cyan"
  | "red"
  | "orange"
  | "purple"
  | "violet"
  | "sky"
  | "amber"
  | "muted";
export type ActionIcon = "plus" | "pencil" | "file-plus" | "arrows" | "trash" | "undo" | "redo" | "send";

export interface ActionStyle {
  tone: ActionTone;
  icon: ActionIcon;
  verb: string;
  badge: string;
}

const STYLES: Readonly<Record<string, ActionStyle>> = {
  CREATE: { tone: "green", icon: "plus", verb: "created", badge: "Created" },
  UPDATE: { tone: "blue", icon: "pencil", verb: "updated", badge: "Updated" },
  DOCUMENT_ADD: { tone: "teal", icon: "file-plus", verb: "added documents to", badge: "Docs Added" },
  RECONCILE: { tone: "cyan", icon: "arrows", verb: "reconciled", badge: "Reconciled" },
  DELETE: { tone: "red", icon: "trash", verb: "deleted", badge: "Deleted" },
  UNDO: { tone: "orange", icon: "undo", verb: "undid", badge: "Undone" },
  REDO: { tone: "purple", icon: "redo", verb: "redid", badge: "Redone" },
  TALLY_PDC: { tone: "violet", icon: "send", verb: "posted the PDC entry to Tally for", badge: "Tally PDC" },
  TALLY_ENTRY: { tone: "sky", icon: "send", verb: "posted the bank entry to Tally for", badge: "Tally entry" },
  TALLY_RECO: { tone: "cyan", icon: "send", verb: "reconciled in Tally", badge: "Tally recon" },
  TALLY_UNDO: { tone: "amber", icon: "undo", verb: "removed a Tally entry for", badge: "Tally undone" },
};

const own = (key: string) => Object.prototype.hasOwnProperty.call(STYLES, key);

export function actionStyle(action: string): ActionStyle {
  return own(action) ? STYLES[action] : { tone: "muted", icon: "pencil", verb: "updated", badge: action };
}

const KIND_LABELS: Readonly<Record<string, string>> = {
  BANK_PAYMENT: "Payment",
  BankPayment: "Payment",
  BANK_RECEIPT: "Receipt",
  BankReceipt: "Receipt",
  BANK_DEPOSIT: "Deposit",
  BankDailyDeposit: "Deposit",
  BANK_STATEMENT: "Statement",
};

export function kindLabel(kind: string): string {
  return Object.prototype.hasOwnProperty.call(KIND_LABELS, kind) ? KIND_LABELS[kind] : kind;
}

export const ACTIVITY_KINDS = ["BANK_PAYMENT", "BANK_RECEIPT", "BANK_DEPOSIT", "BANK_STATEMENT"] as const;
export type ActivityKind = (typeof ACTIVITY_KINDS)[number];

export const KIND_FILTERS: ReadonlyArray<{ label: string; value: ActivityKind | null }> = [
  { label: "All Activity", value: null },
  { label: "Bank Payments", value: "BANK_PAYMENT" },
  { label: "Bank Receipts", value: "BANK_RECEIPT" },
  { label: "Daily Deposits", value: "BANK_DEPOSIT" },
  { label: "Statement Lines", value: "BANK_STATEMENT" },
];

// The kind a DATA_CHANGED type stands for.
export function kindOfChangeType(type: unknown): string {
  switch (type) {
    case "BankPayment":
      return "BANK_PAYMENT";
    case "BankReceipt":
      return "BANK_RECEIPT";
    case "BankDailyDeposit":
      return "BANK_DEPOSIT";
    default:
      return typeof type === "string" ? type : "";
  }
}

// Undo is offered for changes of records, not for undo and redo lines or Tally posts.
export function canUndoEntry(action: string, isUndone: boolean): boolean {
  return !isUndone && action !== "UNDO" && action !== "REDO" && !action.startsWith("TALLY_");
}

/** The signed-in user as the feed knows them. */
export interface FeedUser {
  /** The user's id, when known: it names them whatever their name is now. */
  id?: string | number | null;
  name: string;
  role?: string | null;
  /** The user's rights per table, where known: the columns they may see. */
  permissions?: readonly { tableId: string; allowedColumns?: unknown }[] | null;
}

/** Who made a change: the name the log shows, and the user's id where the entry carries it. */
export interface ChangeAuthor {
  changedBy: string | null;
  userId?: unknown;
}

const known = (v: unknown): v is string | number => (typeof v === "string" && v !== "") || typeof v === "number";

// A change is the user's by id when both ids are known (a renamed user keeps theirs), else by name.
function madeBy(user: FeedUser, author: string | null | ChangeAuthor): boolean {
  const { changedBy, userId } = typeof author === "object" && author !== null ? author : { changedBy: author, userId: undefined };
  if (known(userId) && known(user.id)) return String(userId) === String(user.id);
  return changedBy !== null && changedBy === user.name;
}

/**
 * Whether the user may undo or redo the changes these users made: an administrator anyone's, any
 * other user only their own (the server refuses the rest). Nobody while the user is not known.
 */
export function mayUndoChangesOf(user: FeedUser | null | undefined, changes: readonly (string | null | ChangeAuthor)[]): boolean {
  if (!user) return false;
  if (user.role === "ADMIN") return true;
  return changes.every((author) => madeBy(user, author));
}

const ACTION_WORDS: Readonly<Record<string, string>> = {
  CREATE: "create",
  UPDATE: "update",
  DELETE: "delete",
  RECONCILE: "reconciliation",
  DOCUMENT_ADD: "document add",
};

export function actionWord(action: string): string {
  return Object.prototype.hasOwnProperty.call(ACTION_WORDS, action) ? ACTION_WORDS[action] : action.toLowerCase();
}

export interface LastActionResult {
  entityType?: unknown;
  action?: unknown;
  batched?: unknown;
  undone?: unknown;
}

// "Undid batch delete of 3 entries", "Redid import of 12 statement lines", "Undid Payment update".
export function lastActionText(prefix: "Undid" | "Redid", result: LastActionResult): string {
  const kind = typeof result.entityType === "string" ? result.entityType : "";
  const action = typeof result.action === "string" ? result.action : "";
  const undone = typeof result.undone === "number" ? result.undone : Number(result.undone);
  if (result.batched === true && undone > 1) {
    const what = action === "CREATE" && kind === "BANK_STATEMENT" ? "import" : `batch ${actionWord(action)}`;
    const items = kind === "BANK_STATEMENT" ? "statement lines" : "entries";
    return `${prefix} ${what} of ${undone} ${items}`;
  }
  return `${prefix} ${kindLabel(kind)} ${actionWord(action)}`;
}
