"use client";
// The bank daily deposits of the working year: the record table with the deposits row and
// deletes; no Tally posting, automatic addition or row alerts.
import { FolderOpen, LoaderCircle } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef } from "react";

import { DeleteRecordMenuItem, InlineRecordRow, useRecordPage, type RecordPageKind } from "@/components/record-row";
import { RecordTable, useDeletePermission, type ActionItem, type InlineRowProps, type TableRecord } from "@/components/record-table";
import { Button } from "@/components/ui/button";
import { parseStringList } from "@/lib/format";
import { AppLogger } from "@/lib/logger";
import { DEFAULT_MAX_SALES_CASH_DAYS, maxSalesCashDays } from "@/lib/records/inline";
import * as ServerApi from "@/lib/server-api";
import type { User } from "@/lib/server-api";
import { useYear } from "@/lib/year";

import { DEPOSIT_COLUMN_IDS, DEPOSIT_COLUMNS, type DepositRow } from "./deposit-columns";
import { DEPOSITS_TABLE_ID, depositRowKind } from "./deposit-row-kind";

// A listed deposit: the amount a number, the date a date-time text (now when it has none).
export function normaliseDeposit(r: Record<string, unknown>): DepositRow {
  const amount = typeof r.amount === "number" ? r.amount : Number(r.amount ?? 0) || 0;
  const date = typeof r.date === "string" && r.date.trim() !== "" ? r.date : new Date().toISOString();
  return { ...r, amount, date, salesCashDate: typeof r.salesCashDate === "string" ? r.salesCashDate : null } as DepositRow;
}

export const DEPOSITS_PAGE_KIND: RecordPageKind<DepositRow> = {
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
};

function allowedColumnsOf(user: User | null): string[] | undefined {
  const entry = user?.permissions?.find((p) => p.tableId === DEPOSITS_TABLE_ID);
  return entry ? parseStringList(entry.allowedColumns) : undefined;
}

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
  const canDelete = useDeletePermission("BANK_DEPOSIT");
  const { deleteRecord } = page;
  const customActions = useCallback(
    (record: DepositRow): ActionItem[] =>
      canDelete
        ? [{ label: "Delete", onSelect: () => {}, render: () => <DeleteRecordMenuItem noun="bank daily deposit" onDelete={() => deleteRecord(record)} /> }]
        : [],
    [canDelete, deleteRecord],
  );
  const initialPreferences = useMemo(
    () => ({ sorting: [{ id: "slNo", desc: true }], ...(page.preferences ?? {}) }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [page.loadedYear, page.preferences],
  );

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-slot="bank-daily-deposits">
      <div className="flex items-center gap-2">
        <h1 className="text-xl font-semibold">Bank Daily Deposits</h1>
        <div className="ml-auto flex gap-2">
          <Button size="sm" variant="outline" disabled title="Documents">
            <FolderOpen className="size-4" />
            Documents
          </Button>
        </div>
      </div>
      {page.loading || page.loadedYear === null ? (
        <div className="flex flex-1 items-center justify-center" data-slot="page-loading">
          <LoaderCircle className="text-muted-foreground size-6 animate-spin" />
        </div>
      ) : (
        <div className="min-h-0 flex-1">
          <RecordTable<DepositRow>
            key={page.loadedYear}
            columns={DEPOSIT_COLUMNS}
            data={page.records}
            entityType="BANK_DEPOSIT"
            tableId={DEPOSITS_TABLE_ID}
            inlineAddRow={DepositInlineRow}
            onUpdate={page.onUpdate}
            allowedColumns={allowedColumnsOf(page.user)}
            initialPreferences={initialPreferences}
            preferencesUnavailable={page.preferencesUnavailable}
            initialDocumentConfigs={page.documentConfigs}
            pageConfig={page.pageConfig}
            customActions={customActions}
            onBatchDelete={page.onBatchDelete}
            enableRowSelection
          />
        </div>
      )}
    </div>
  );
}
