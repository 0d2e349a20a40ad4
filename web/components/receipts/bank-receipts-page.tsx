"use client";
// The bank receipts of the working year: the payments page's table, row, deletes and Tally
// posting with the receipt's columns and row, and the check of receipts against Tally.
import { FolderOpen, LoaderCircle } from "lucide-react";
import { useCallback, useMemo } from "react";

import { AutoAddButton } from "@/components/reconciliation/auto-add/auto-add-button";
import { DeleteRecordMenuItem, InlineRecordRow, useRecordPage, type RecordPageKind } from "@/components/record-row";
import { RecordTable, useDeletePermission, useRowAlerts, type ActionItem, type InlineRowProps, type TableRecord } from "@/components/record-table";
import { TallyPostProvider } from "@/components/tally/tally-post-provider";
import { Button } from "@/components/ui/button";
import { parseStringList } from "@/lib/format";
import { normaliseListedRecord } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { User } from "@/lib/server-api";
import { useYear } from "@/lib/year";

import { RECEIPT_COLUMN_IDS, RECEIPT_COLUMNS, type ReceiptRow } from "./receipt-columns";
import { RECEIPT_ROW_KIND, RECEIPTS_TABLE_ID } from "./receipt-row-kind";
import { TallyMatchButton } from "./tally-match-button";

const DATE_FIELDS = ["chequeDate", "depDate", "realizationDate"];

// A listed receipt's amount is a number, 0 when absent.
export function normaliseReceipt(r: Record<string, unknown>): ReceiptRow {
  const out = normaliseListedRecord(r, DATE_FIELDS) as ReceiptRow;
  return { ...out, amount: typeof out.amount === "number" ? out.amount : 0 };
}

export const RECEIPTS_PAGE_KIND: RecordPageKind<ReceiptRow> = {
  kind: "BANK_RECEIPT",
  tableId: RECEIPTS_TABLE_ID,
  tag: "[BankReceipts]",
  columnIds: RECEIPT_COLUMN_IDS,
  load: (year) => ServerApi.getBankReceipts(year),
  normalise: normaliseReceipt,
  update: (id, changes) => ServerApi.updateBankReceipt(id, changes),
  remove: (id) => ServerApi.deleteBankReceipt(id),
  removeBatch: (ids) => ServerApi.deleteBankReceiptsBatch(ids),
  deletedText: "Bank receipt deleted successfully",
  batchDeletedText: (n) => `${n} bank receipts deleted successfully`,
  noun: "bank receipt",
  tallyReplaces: true,
};

function allowedColumnsOf(user: User | null): string[] | undefined {
  const entry = user?.permissions?.find((p) => p.tableId === RECEIPTS_TABLE_ID);
  return entry ? parseStringList(entry.allowedColumns) : undefined;
}

function ReceiptInlineRow(props: InlineRowProps<ReceiptRow>) {
  return <InlineRecordRow kind={RECEIPT_ROW_KIND} {...(props as unknown as InlineRowProps<TableRecord>)} />;
}

export function BankReceiptsPage() {
  const { year } = useYear();
  const page = useRecordPage(RECEIPTS_PAGE_KIND, year);
  const canDelete = useDeletePermission("BANK_RECEIPT");
  const alerts = useRowAlerts(page.records, "receipts", page.user?.role);
  const { deleteRecord } = page;
  const customActions = useCallback(
    (record: ReceiptRow): ActionItem[] =>
      canDelete
        ? [
            {
              label: "Delete",
              onSelect: () => {},
              // A failed delete is shown by the page; the menu item is not told.
              render: () => <DeleteRecordMenuItem noun="bank receipt" onDelete={() => deleteRecord(record).catch(() => {})} />,
            },
          ]
        : [],
    [canDelete, deleteRecord],
  );
  const initialPreferences = useMemo(
    () => ({ sorting: [{ id: "slNo", desc: true }], ...(page.preferences ?? {}) }),
    // Read once per load: later changes of the list do not reset the layout.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [page.loadedYear, page.preferences],
  );

  return (
    <TallyPostProvider onRowUpdate={page.onTallyRowUpdate as never}>
      <div className="flex h-full flex-col gap-3 p-4" data-slot="bank-receipts">
        <div className="flex items-center gap-2">
          <h1 className="text-xl font-semibold">Bank Receipts</h1>
          <div className="ml-auto flex gap-2">
            <TallyMatchButton year={year} isAdmin={page.user?.role === "ADMIN"} onApplied={page.replaceListed} />
            <AutoAddButton entityType="BANK_RECEIPT" year={year} />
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
            <RecordTable<ReceiptRow>
              key={page.loadedYear}
              columns={RECEIPT_COLUMNS}
              data={page.records}
              entityType="BANK_RECEIPT"
              tableId={RECEIPTS_TABLE_ID}
              inlineAddRow={ReceiptInlineRow}
              onUpdate={page.onUpdate}
              allowedColumns={allowedColumnsOf(page.user)}
              initialPreferences={initialPreferences}
              preferencesUnavailable={page.preferencesUnavailable}
              initialDocumentConfigs={page.documentConfigs}
              requiredFields={page.requiredFields}
              pageConfig={page.pageConfig}
              customActions={customActions}
              onBatchDelete={page.onBatchDelete}
              enableRowSelection
              rowAlerts={alerts}
            />
          </div>
        )}
      </div>
    </TallyPostProvider>
  );
}
