"use client";
// The bank payments of the working year: the record table with the payments row, deletes, Tally
// posting and the page's header.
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

import { PAYMENT_COLUMN_IDS, PAYMENT_COLUMNS, type PaymentRow } from "./payment-columns";
import { PAYMENT_ROW_KIND, PAYMENTS_TABLE_ID } from "./payment-row-kind";

const DATE_FIELDS = ["pvDate", "chequeDate", "realizedDate"];

export const PAYMENTS_PAGE_KIND: RecordPageKind<PaymentRow> = {
  kind: "BANK_PAYMENT",
  tableId: PAYMENTS_TABLE_ID,
  tag: "[BankPayments]",
  columnIds: PAYMENT_COLUMN_IDS,
  load: (year) => ServerApi.getBankPayments(year),
  normalise: (r) => normaliseListedRecord(r, DATE_FIELDS) as PaymentRow,
  update: (id, changes) => ServerApi.updateBankPayment(id, changes),
  remove: (id) => ServerApi.deleteBankPayment(id),
  removeBatch: (ids) => ServerApi.deleteBankPaymentsBatch(ids),
  deletedText: "Bank payment deleted successfully",
  batchDeletedText: (n) => `${n} bank payments deleted successfully`,
  noun: "bank payment",
};

function allowedColumnsOf(user: User | null): string[] | undefined {
  const entry = user?.permissions?.find((p) => p.tableId === PAYMENTS_TABLE_ID);
  return entry ? parseStringList(entry.allowedColumns) : undefined;
}

function PaymentInlineRow(props: InlineRowProps<PaymentRow>) {
  return <InlineRecordRow kind={PAYMENT_ROW_KIND} {...(props as unknown as InlineRowProps<TableRecord>)} />;
}

export function BankPaymentsPage() {
  const { year } = useYear();
  const page = useRecordPage(PAYMENTS_PAGE_KIND, year);
  const canDelete = useDeletePermission("BANK_PAYMENT");
  const alerts = useRowAlerts(page.records, "payments", page.user?.role);
  const { deleteRecord } = page;
  const customActions = useCallback(
    (record: PaymentRow): ActionItem[] =>
      canDelete
        ? [{ label: "Delete", onSelect: () => {}, render: () => <DeleteRecordMenuItem noun="bank payment" onDelete={() => deleteRecord(record)} /> }]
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
      <div className="flex h-full flex-col gap-3 p-4" data-slot="bank-payments">
        <div className="flex items-center gap-2">
          <h1 className="text-xl font-semibold">Bank Payments</h1>
          <div className="ml-auto flex gap-2">
            <AutoAddButton entityType="BANK_PAYMENT" year={year} />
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
            <RecordTable<PaymentRow>
              key={page.loadedYear}
              columns={PAYMENT_COLUMNS}
              data={page.records}
              entityType="BANK_PAYMENT"
              tableId={PAYMENTS_TABLE_ID}
              inlineAddRow={PaymentInlineRow}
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
