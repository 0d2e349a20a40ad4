// What the server's notification pushes become: desktop notifications (once per key for the
// window's life), warning toasts for some, and inbox refreshes. Alerts about a table the user
// may not see are dropped.
import { canUserSeeTable } from "@/lib/inbox/rules";
import type { User } from "@/lib/server-api";

export interface NotifyOutputs {
  os(title: string, body: string): void;
  toast(body: string, title: string): void;
  refreshInbox(): void;
}

export interface Notifier {
  /** Answers false when the key was already notified. */
  notify(title: string, body: string, key: string, toast: boolean): boolean;
  /** Remembers the key unless it is empty; answers whether it was new. */
  remember(key: string): boolean;
}

export function createNotifier(out: NotifyOutputs): Notifier {
  const keys = new Set<string>();
  const remember = (key: string) => {
    if (key === "") return true;
    if (keys.has(key)) return false;
    keys.add(key);
    return true;
  };
  return {
    remember,
    notify(title, body, key, toast) {
      if (!remember(key)) return false;
      out.os(title, body);
      if (toast) out.toast(body, title);
      return true;
    },
  };
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const obj = (v: unknown): Record<string, unknown> => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

export const PUSH_EVENTS = ["NOTIFICATION", "PAYMENT_ACTION_NEEDED", "REMINDER_TRIGGERED", "ACTION_ITEMS_CHANGED"] as const;

/**
 * `user` undefined: not known yet, so every alert is notified (the server sends only to signed-in
 * users who may see the table); null: signed out, so nothing is shown.
 */
export function handlePush(event: string, detail: unknown, user: User | null | undefined, notifier: Notifier, out: NotifyOutputs): void {
  const d = obj(detail);
  const mayNotify = (table: string) => user === undefined || canUserSeeTable(user, table);
  switch (event) {
    case "NOTIFICATION":
      if (typeof d.title !== "string" || d.title === "") return;
      if (user !== null) notifier.notify(d.title, text(d.body), text(d.dedupKey), true);
      out.refreshInbox();
      return;
    case "PAYMENT_ACTION_NEEDED":
      if (!Array.isArray(d.alerts) || user === null) return;
      for (const raw of d.alerts) {
        const a = obj(raw);
        const table = text(a.table);
        if (!mayNotify(table)) continue;
        notifier.notify("Payment Action Needed", text(a.message), `payment_action:${table}:${text(a.alertType)}:${String(a.recordId ?? "")}`, false);
      }
      return;
    case "REMINDER_TRIGGERED": {
      const title = text(d.name) || "Reminder";
      const body = text(d.message) || "A reminder condition has been triggered";
      const tableId = text(d.tableId);
      if (user === null || (user !== undefined && tableId !== "" && !canUserSeeTable(user, tableId))) return;
      notifier.notify(title, body, `reminder:${title}:${body}`, true);
      return;
    }
    case "ACTION_ITEMS_CHANGED":
      out.refreshInbox();
      return;
  }
}
