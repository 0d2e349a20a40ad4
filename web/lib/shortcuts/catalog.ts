// The keyboard shortcut actions, in display order and order of precedence.

export type ShortcutGroup = "Navigation" | "Admin" | "Global" | "Page";

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = ["Navigation", "Admin", "Global", "Page"];

export interface ShortcutAction {
  id: string;
  label: string;
  group: ShortcutGroup;
  defaultBinding: string;
  adminOnly?: boolean;
  href?: string;
}

export const SHORTCUT_ACTIONS: readonly ShortcutAction[] = [
  { id: "nav.home", label: "Go to Dashboard", group: "Navigation", defaultBinding: "Alt+KeyH", href: "/dashboard" },
  { id: "nav.deposits", label: "Go to Bank Daily Deposits", group: "Navigation", defaultBinding: "Alt+Digit1", href: "/bank-daily-deposits" },
  { id: "nav.payments", label: "Go to Bank Payments", group: "Navigation", defaultBinding: "Alt+Digit2", href: "/bank-payments" },
  { id: "nav.receipts", label: "Go to Bank Receipts", group: "Navigation", defaultBinding: "Alt+Digit3", href: "/bank-receipts" },
  { id: "nav.reconciliation", label: "Go to Bank Reconciliation", group: "Navigation", defaultBinding: "Alt+Digit4", href: "/bank-reconciliation" },
  { id: "nav.masterData", label: "Go to Master Data", group: "Admin", defaultBinding: "Alt+KeyM", adminOnly: true, href: "/admin/master-data" },
  { id: "nav.reminders", label: "Go to Reminders", group: "Admin", defaultBinding: "Alt+KeyR", adminOnly: true, href: "/admin/reminders" },
  { id: "nav.server", label: "Go to Server Connection", group: "Admin", defaultBinding: "Alt+KeyS", adminOnly: true, href: "/admin/server" },
  { id: "nav.users", label: "Go to Users & Permissions", group: "Admin", defaultBinding: "Alt+KeyU", adminOnly: true, href: "/admin/users" },
  { id: "nav.settings", label: "Go to Settings", group: "Admin", defaultBinding: "Alt+Comma", adminOnly: true, href: "/admin/settings" },
  { id: "year.open", label: "Open year selector", group: "Global", defaultBinding: "Alt+KeyY" },
  { id: "auth.logout", label: "Log out", group: "Global", defaultBinding: "Alt+KeyL" },
  { id: "help.open", label: "Show keyboard shortcuts", group: "Global", defaultBinding: "Alt+Slash" },
  { id: "docs.open", label: "Open Documents", group: "Page", defaultBinding: "Alt+KeyD" },
  { id: "search.focus", label: "Focus table search", group: "Page", defaultBinding: "Slash" },
  { id: "tabs.next", label: "Next tab", group: "Page", defaultBinding: "Ctrl+Tab" },
  { id: "tabs.prev", label: "Previous tab", group: "Page", defaultBinding: "Ctrl+Shift+Tab" },
];

const BY_ID = new Map(SHORTCUT_ACTIONS.map((a) => [a.id, a]));

export function findAction(id: string): ShortcutAction | undefined {
  return BY_ID.get(id);
}
