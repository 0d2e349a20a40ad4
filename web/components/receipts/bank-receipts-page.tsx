"use client";
// The bank receipts of the working year: the payments page's table, row, deletes and Tally
// posting with the receipt's columns and row, and the check of receipts against Tally.
import { DocumentsButton } from "@/components/documents/documents-button";
import { AutoAddButton } from "@/components/reconciliation/auto-add/auto-add-button";
import { inlineRowOf, RecordPageView, useRecordPage, type RecordPageKind } from "@/components/record-row";
import { normaliseListedRecord } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import { useYear } from "@/lib/year";

import { RECEIPT_COLUMN_IDS, RECEIPT_COLUMNS, type ReceiptRow } from "./receipt-columns";
import { RECEIPT_ROW_KIND, RECEIPTS_TABLE_ID } from "./receipt-row-kind";
import { TallyMatchButton } from "./tally-match-button";

const DATE_FIELDS = ["chequeDate", "depDate", "realizationDate"];

// A listed receipt's amount is a number, 0 when absent.
export function normaliseReceipt(r: Record<string, unknown>, fresh = false): ReceiptRow {
  // Already a copy unless `fresh`.
  const out = normaliseListedRecord(r, DATE_FIELDS, fresh) as ReceiptRow;
  out.amount = typeof out.amount === "number" ? out.amount : 0;
  return out;
}

export const RECEIPTS_PAGE_KIND: RecordPageKind<ReceiptRow> = {
  view: "receipts",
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
  menuKeepsDeleteFailure: false,
};

const ReceiptInlineRow = inlineRowOf<ReceiptRow>(RECEIPT_ROW_KIND);

export function BankReceiptsPage() {
  const { year } = useYear();
  const page = useRecordPage(RECEIPTS_PAGE_KIND, year);
  const actions = (
    <>
      <TallyMatchButton year={year} isAdmin={page.user?.role === "ADMIN"} onApplied={page.replaceListed} />
      <AutoAddButton entityType="BANK_RECEIPT" year={year} />
      <DocumentsButton entityType="BANK_RECEIPT" />
    </>
  );
  return (
    <RecordPageView
      title="Bank Receipts"
      slot="bank-receipts"
      kind={RECEIPTS_PAGE_KIND}
      page={page}
      columns={RECEIPT_COLUMNS}
      inlineRow={ReceiptInlineRow}
      actions={actions}
      alerts="receipts"
      tally
    />
  );
}
