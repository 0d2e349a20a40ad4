// Rules over an action item or a table: which page an item opens, which record, its label, and
// whether a user may see a table. Only the three record tables ever become a route.
import type { ActionItem, User } from "@/lib/server-api";

const TABLE_IDS: Readonly<Record<string, string>> = {
  BankPayment: "bank-payments",
  BankReceipt: "bank-receipts",
  BankDailyDeposit: "bank-daily-deposits",
};
const ROUTED = new Set(Object.values(TABLE_IDS));

export function tableIdOf(table: string): string {
  return Object.prototype.hasOwnProperty.call(TABLE_IDS, table) ? TABLE_IDS[table] : table;
}

export function actionItemLabel(kind: unknown): string {
  if (kind === "PAYMENT_ACTION_NEEDED") return "Action needed";
  if (kind === "REMINDER_TRIGGERED") return "Reminder";
  return "Notification";
}

function payloadOf(item: Pick<ActionItem, "payload">): Record<string, unknown> {
  if (typeof item.payload !== "string" || item.payload === "") return {};
  try {
    const v = JSON.parse(item.payload);
    return v !== null && typeof v === "object" && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

// "/bank-payments" for a payload naming "BankPayment" or "bank-payments"; none for anything else.
export function actionItemRoute(item: Pick<ActionItem, "payload">): string | null {
  const p = payloadOf(item);
  const table = typeof p.table === "string" && p.table !== "" ? p.table : typeof p.tableId === "string" && p.tableId !== "" ? p.tableId : null;
  if (table === null) return null;
  const id = tableIdOf(table);
  return ROUTED.has(id) ? `/${id}` : null;
}

export function actionItemRecordId(item: Pick<ActionItem, "payload">): string | null {
  const id = payloadOf(item).recordId;
  return typeof id === "string" || typeof id === "number" ? String(id) : null;
}

export function canUserSeeTable(user: Pick<User, "role" | "permissions"> | null | undefined, table: string): boolean {
  if (!user) return false;
  if (user.role === "ADMIN") return true;
  const want = tableIdOf(table);
  return Array.isArray(user.permissions) && user.permissions.some((p) => p?.tableId === want);
}
