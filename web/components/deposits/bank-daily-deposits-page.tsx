"use client";
// The bank daily deposits of the working year: the record table with the deposits row and
// deletes; no Tally posting, automatic addition or row alerts.
import { useEffect, useMemo, useRef } from "react";

import { DocumentsButton } from "@/components/documents/documents-button";
import { InlineRecordRow, RecordPageView, useRecordPage, type RecordPageKind } from "@/components/record-row";
import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { AppLogger } from "@/lib/logger";
import { DEFAULT_MAX_SALES_CASH_DAYS, maxSalesCashDays } from "@/lib/records/inline";
import * as ServerApi from "@/lib/server-api";
import { useYear } from "@/lib/year";

import { DEPOSIT_COLUMN_IDS, DEPOSIT_COLUMNS, type DepositRow } from "./deposit-columns";
import { DEPOSITS_TABLE_ID, depositRowKind } from "./deposit-row-kind";

// A listed deposit: the amount a number, the date a date-time text (now when it has none).
export function normaliseDeposit(r: Record<string, unknown>, fresh = false): DepositRow {
  const out = fresh ? r : { ...r };
  out.amount = typeof r.amount === "number" ? r.amount : Number(r.amount ?? 0) || 0;
  out.date = typeof r.date === "string" && r.date.trim() !== "" ? r.date : new Date().toISOString();
  out.salesCashDate = typeof r.salesCashDate === "string" ? r.salesCashDate : null;
  return out as DepositRow;
}

export const DEPOSITS_PAGE_KIND: RecordPageKind<DepositRow> = {
  view: "deposits",
  kind: "BANK_DEPOSIT",
  tableId: DEPOSITS_TABLE_ID,
  tag: "[BankDailyDeposits]",
  columnIds: DEPOSIT_COLUMN_IDS,
  load: (year) => ServerApi.getBankDailyDeposits(year),
  normalise: normaliseDeposit,
  update: (id, changes) => ServerApi.updateBankDailyDeposit(id, changes),
  remove: (id) => ServerApi.deleteBankDailyDeposit(id),
  removeBatch: (ids) => ServerApi.deleteBankDailyDepositsBatch(ids),
  deletedText: "Bank daily deposit deleted successfully",
  batchDeletedText: (n) => `${n} deposits deleted successfully`,
  noun: "bank daily deposit",
  deleteWaits: true,
  menuKeepsDeleteFailure: false,
  loadFailedText: "Failed to load bank daily deposits:",
  updateFailedText: "Failed to update deposit:",
};

// The row reads the sales cash limit when it opens.
function DepositInlineRow(props: InlineRowProps<DepositRow>) {
  const limit = useRef(DEFAULT_MAX_SALES_CASH_DAYS);
  const kind = useMemo(() => depositRowKind(limit), []);
  useEffect(() => {
    ServerApi.getAppSetting("maxSalesCashDateDays").then(
      (s) => (limit.current = maxSalesCashDays(s?.value)),
      (error) => AppLogger.error("Failed to load configs", error),
    );
  }, []);
  return <InlineRecordRow kind={kind} {...(props as unknown as InlineRowProps<TableRecord>)} />;
}

export function BankDailyDepositsPage() {
  const { year } = useYear();
  const page = useRecordPage(DEPOSITS_PAGE_KIND, year);
  const actions = <DocumentsButton entityType="BANK_DEPOSIT" />;
  return (
    <RecordPageView
      title="Bank Daily Deposits"
      slot="bank-daily-deposits"
      kind={DEPOSITS_PAGE_KIND}
      page={page}
      columns={DEPOSIT_COLUMNS}
      inlineRow={DepositInlineRow}
      actions={actions}
    />
  );
}
