import {
  ArrowDownToLine,
  ArrowLeftRight,
  Banknote,
  BellRing,
  Database,
  LayoutDashboard,
  Settings,
  Users,
  Wifi,
  type LucideIcon,
} from "lucide-react";

import { askReconciliationEarly } from "@/components/reconciliation/early-answers";

export interface NavEntry {
  title: string;
  href: string;
  icon: LucideIcon;
  shortcut: string;
  /** Called as the link is followed, before the route changes: the page's requests can start. */
  prepare?: () => void;
}

export interface NavSection {
  title: string;
  entries: NavEntry[];
}

export const NAV_SECTIONS: readonly NavSection[] = [
  {
    title: "Bank",
    entries: [
      { title: "Bank Daily Deposits", href: "/bank-daily-deposits", icon: LayoutDashboard, shortcut: "nav.deposits" },
      { title: "Bank Payments", href: "/bank-payments", icon: Banknote, shortcut: "nav.payments" },
      { title: "Bank Receipt", href: "/bank-receipts", icon: ArrowDownToLine, shortcut: "nav.receipts" },
      { title: "Bank Reconciliation", href: "/bank-reconciliation", icon: ArrowLeftRight, shortcut: "nav.reconciliation", prepare: askReconciliationEarly },
    ],
  },
  {
    title: "Admin",
    entries: [
      { title: "Master Data", href: "/admin/master-data", icon: Database, shortcut: "nav.masterData" },
      { title: "Reminders", href: "/admin/reminders", icon: BellRing, shortcut: "nav.reminders" },
      { title: "Server Connection", href: "/admin/server", icon: Wifi, shortcut: "nav.server" },
      { title: "Users & Permissions", href: "/admin/users", icon: Users, shortcut: "nav.users" },
      { title: "Settings", href: "/admin/settings", icon: Settings, shortcut: "nav.settings" },
    ],
  },
];
