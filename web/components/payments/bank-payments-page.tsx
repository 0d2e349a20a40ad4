"use client";
// The bank payments of the working year: the record table with the payments row, deletes, Tally
// posting and the page's header.
import { useMemo } from "react";

import { DocumentsButton } from "@/components/documents/documents-button";
import { AutoAddButton } from "@/components/reconciliation/auto-add/auto-add-button";
import { inlineRowOf, RecordPageView, useRecordPage, type RecordPageKind } from "@/components/record-row";
import { normaliseListedRecord } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import { useYear } from "@/lib/year";

import { PAYMENT_COLUMN_IDS, PAYMENT_COLUMNS, type PaymentRow } from "./payment-columns";
import { PAYMENT_ROW_KIND, PAYMENTS_TABLE_ID } from "./payment-row-kind";

const DATE_FIELDS = ["pvDate", "chequeDate", "realizedDate"];

export const PAYMENTS_PAGE_KIND: RecordPageKind<PaymentRow> = {
  view: "payments",
  kind: "BANK_PAYMENT",
  tableId: PAYMENTS_TABLE_ID,
  tag: "[BankPayments]",
  columnIds: PAYMENT_COLUMN_IDS,
  load: (year) => ServerApi.getBankPayments(year),
  normalise: (r, fresh) => normaliseListedRecord(r, DATE_FIELDS, fresh) as PaymentRow,
  update: (id, changes) => ServerApi.updateBankPayment(id, changes),
  remove: (id) => ServerApi.deleteBankPayment(id),
  removeBatch: (ids) => ServerApi.deleteBankPaymentsBatch(ids),
  deletedText: "Bank payment deleted successfully",
  batchDeletedText: (n) => `${n} bank payments deleted successfully`,
  noun: "bank payment",
};

const PaymentInlineRow = inlineRowOf<PaymentRow>(PAYMENT_ROW_KIND);

export function BankPaymentsPage() {
  const { year } = useYear();
  const page = useRecordPage(PAYMENTS_PAGE_KIND, year);
  // The header's buttons (and their closed dialogs) are not drawn again with every change of the list.
  const actions = useMemo(
    () => (
      <>
        <AutoAddButton entityType="BANK_PAYMENT" year={year} />
        <DocumentsButton entityType="BANK_PAYMENT" />
      </>
    ),
    [year],
  );
  return (
    <RecordPageView
      title="Bank Payments"
      slot="bank-payments"
      kind={PAYMENTS_PAGE_KIND}
      page={page}
      columns={PAYMENT_COLUMNS}
      inlineRow={PaymentInlineRow}
      actions={actions}
      alerts="payments"
      tally
    />
  );
}
