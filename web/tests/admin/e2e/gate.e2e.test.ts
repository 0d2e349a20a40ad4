import { describe, it } from "vitest";

import { openSignedIn, receivedSoFar } from "../../nav/e2e/session";
import { browserSuite, expect } from "../../support/browser";
import { receivedCommands, shot } from "./window";

const suite = browserSuite({ server: { seed: true } });

// What the administration pages would send for an administrator.
const PAGE_COMMANDS = [
  "get_users", "create_user", "delete_user", "save_user_permissions",
  "get_app_setting", "save_app_setting",
  "get_tally_settings", "get_tally_sync_status", "save_tally_settings", "test_tally_connection", "start_tally_ledger_sync",
  "get_backup_settings", "get_backup_status", "get_backup_logs", "save_backup_settings", "run_backup_now", "test_backup_connection",
];
const adminCommand = (c: string) => PAGE_COMMANDS.includes(c) || /reminder|field_memor|tally/.test(c);

describe("administrators only", () => {
  it.each(["/admin/users", "/admin/settings", "/admin/server", "/admin/reminders", "/admin/master-data"])(
    "a USER opening %s is told so and nothing is sent",
    async (path) => {
      const p = await openSignedIn(suite, "Clerk", "/dashboard");
      const before = receivedCommands(suite).length;
      await p.goto(`${suite.site.url}${path}`);
      await p.locator('[data-slot="admin-gate"][data-state="refused"]', { hasText: "Admins only" }).waitFor();
      const sent = (await receivedSoFar(suite.server)).slice(before);
      expect(sent.filter(adminCommand)).toEqual([]);
      if (path === "/admin/users") await shot(p, "admins-only.png");
    },
  );
});
