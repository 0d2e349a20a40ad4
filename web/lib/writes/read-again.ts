"use client";
// When a view reads the server's state again, outside its own pushes and its own writes' answers:
// - after each reconnection, as pushes sent while the page connection was down never arrive;
// - when a write whose answer did not come is settled (its late answer, a push, a read of what it
//   changed), whichever page sent it: the view shows how it ended, never the page's guess.
// Every such view is named here and reads again through `useReadAgain` (or, outside React,
// `readAgainWhile`) alone.
import { useEffect, useRef } from "react";

import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import type { CommandName, SettledWrite } from "@/lib/server-api";
import { WRITE_COMMANDS, whenWritesSettle } from "@/lib/use-write-settled";

/** Every view that shows the server's state, by the name it reads again under. */
export const VIEWS_SHOWING_SERVER_STATE = [
  "payments",
  "receipts",
  "deposits",
  "activity-feed",
  "dashboard",
  "reconciliation",
  "tally-preview",
  "tally-enabled",
  "record-history",
  "users",
  "general-settings",
  "tally-settings",
  "backup-settings",
  "backup-status",
  "page-settings",
  "reminders",
  "reminder-logs",
  "master-data",
  "shortcuts",
  "action-inbox",
  "manual-match",
  "auto-match",
  "statement-import",
  "attach-documents",
] as const;

export type ViewShowingServerState = (typeof VIEWS_SHOWING_SERVER_STATE)[number];

const UNDO_REDO = ["undo_last_action", "redo_last_action", "undo_action", "redo_action", "undo_batch", "redo_batch"] as const;
const DOCUMENTS = ["attach_document_to_record", "delete_attachment", "replace_document"] as const;
const TALLY_FLAGS = ["tally_post", "tally_revert_reconciliation"] as const;
const recordWrites = (k: "bank_payment" | "bank_receipt" | "bank_daily_deposit", batch: CommandName) =>
  [`create_${k}`, `update_${k}`, `delete_${k}`, batch] as const satisfies readonly CommandName[];
const PAYMENTS = recordWrites("bank_payment", "delete_bank_payments_batch");
const RECEIPTS = recordWrites("bank_receipt", "delete_bank_receipts_batch");
const DEPOSITS = recordWrites("bank_daily_deposit", "delete_bank_daily_deposits_batch");
// What every record page shows besides its own records: their documents, Tally flags, the page's
// rules, records an auto add made, and whatever an undo or redo put back.
const ON_EVERY_RECORD_PAGE = [...DOCUMENTS, ...TALLY_FLAGS, ...UNDO_REDO, "save_page_config", "confirm_auto_add"] as const;

/** The writes no view reads again for, and why. */
export const SHOWN_IN_NO_VIEW: { readonly [K in CommandName]?: string } = {
  setup_admin: "the set-up page asks whether an administrator exists each time it opens",
  mark_notifications_read: "a notice is shown once, as it arrives; the next sign-in lists those still unread",
  save_table_preferences: "a table shows the layout the user set; its next change reads the stored layout and saves its own changes over it",
  upload_file: "a stored file is named only in its answer: a file whose answer did not come is chosen again",
  create_mobile_upload_session: "a phone session is named only in its answer: the dialog offers a new one",
  delete_mobile_upload_file: "the phone dialog reads its session itself, on opening and on Refresh",
  cancel_mobile_upload_session: "the phone dialog reads its session itself, on opening and on Refresh",
  complete_mobile_upload: "the phone dialog reads its session itself, on opening and on Refresh",
  create_master_data: "no page sends it",
  update_master_data: "no page sends it",
  delete_master_data: "no page sends it",
};

/** The writes each view shows: it reads again when an unknown one of them is settled. */
export const WRITES_SHOWN: { readonly [V in ViewShowingServerState]: readonly CommandName[] } = {
  payments: [...PAYMENTS, ...ON_EVERY_RECORD_PAGE],
  receipts: [...RECEIPTS, ...ON_EVERY_RECORD_PAGE, "confirm_tally_match"],
  deposits: [...DEPOSITS, ...ON_EVERY_RECORD_PAGE],
  // The feed lists what the writes log.
  "activity-feed": WRITE_COMMANDS.filter((c) => SHOWN_IN_NO_VIEW[c] === undefined),
  dashboard: [...PAYMENTS, ...RECEIPTS, ...DEPOSITS, ...DOCUMENTS, ...UNDO_REDO, "confirm_auto_add", "confirm_tally_match"],
  reconciliation: ["import_bank_statement", "delete_statement_import", "confirm_reconciliation", "confirm_auto_add", ...UNDO_REDO],
  "tally-preview": [...TALLY_FLAGS, "save_tally_settings"],
  // Whether the flag columns post to Tally.
  "tally-enabled": ["save_tally_settings"],
  "record-history": [...PAYMENTS, ...RECEIPTS, ...DEPOSITS, ...DOCUMENTS, ...TALLY_FLAGS, ...UNDO_REDO, "confirm_tally_match"],
  users: ["create_user", "update_user", "delete_user", "save_user_permissions"],
  "general-settings": ["save_app_setting"],
  "tally-settings": ["save_tally_settings", "start_tally_ledger_sync"],
  // A connection test saves the details it tested.
  "backup-settings": ["save_backup_settings", "test_backup_connection"],
  "backup-status": ["run_backup_now", "clear_backup_logs", "test_backup_connection"],
  "page-settings": ["save_page_config", "save_document_config"],
  reminders: ["create_reminder_config", "update_reminder_config", "delete_reminder_config", "test_reminder_config"],
  // A test run logs its check.
  "reminder-logs": ["test_reminder_config", "delete_reminder_config"],
  // The ledger memories and the Tally ledger sync.
  "master-data": ["record_field_memory", "update_field_memory", "delete_field_memory", "start_tally_ledger_sync"],
  shortcuts: ["save_user_shortcuts"],
  "action-inbox": ["clear_action_items"],
  // The records a statement line may be matched to, with whether each is linked or reconciled.
  "manual-match": [...PAYMENTS, ...RECEIPTS, ...DEPOSITS, ...UNDO_REDO, "confirm_reconciliation", "confirm_auto_add", "delete_statement_import"],
  // The proposals for the lines still open.
  "auto-match": [...PAYMENTS, ...RECEIPTS, ...DEPOSITS, ...UNDO_REDO, "confirm_reconciliation", "confirm_auto_add", "import_bank_statement", "delete_statement_import"],
  // Which of a picked statement's lines the server holds already.
  "statement-import": ["import_bank_statement", "delete_statement_import", ...UNDO_REDO],
  // The document types offered, with the ones required.
  "attach-documents": ["save_document_config"],
};


/** The views that show a write's outcome. */
export const viewsShowing = (command: CommandName): ViewShowingServerState[] =>
  VIEWS_SHOWING_SERVER_STATE.filter((v) => WRITES_SHOWN[v].includes(command));

/**
 * Calls `readAgain` after every (re)connection of the page connection, and whenever an unknown
 * write the view shows is settled (handed that write, for a view that reads only what it wrote),
 * until the returned function is called. Stores outside React
 * take this; components take `useReadAgain`.
 */
export function readAgainWhile(view: ViewShowingServerState, readAgain: (settled?: SettledWrite) => (() => unknown) | null): () => void {
  const run = (why: string, settled?: SettledWrite) => {
    const read = readAgain(settled);
    if (!read) return;
    AppLogger.debug(`[ReadAgain] ${view} reads again: ${why}`);
    try {
      void Promise.resolve(read()).catch((err) => AppLogger.error(`[ReadAgain] ${view} could not read again:`, err));
    } catch (err) {
      AppLogger.error(`[ReadAgain] ${view} could not read again:`, err);
    }
  };
  const onReconnected = () => run("connected again");
  window.addEventListener(EVENTS.WS_RECONNECTED, onReconnected);
  // Sent again at the user's word ("released"), it is a new write that settles on its own.
  const offSettled = whenWritesSettle(WRITES_SHOWN[view], (settled) => {
    if (settled.settlement.kind !== "released") run(`${settled.command} settled (${settled.settlement.kind})`, settled);
  });
  return () => {
    window.removeEventListener(EVENTS.WS_RECONNECTED, onReconnected);
    offSettled();
  };
}

/**
 * `readAgainWhile` for a mounted view; `readAgain` null while the view shows nothing of the
 * server's (a closed dialog). The view reads as it does for a push that changes what it shows,
 * and says so the same way.
 */
export function useReadAgain(view: ViewShowingServerState, readAgain: (() => unknown) | null): void {
  const latest = useRef(readAgain);
  latest.current = readAgain;
  useEffect(() => readAgainWhile(view, () => latest.current), [view]);
}
