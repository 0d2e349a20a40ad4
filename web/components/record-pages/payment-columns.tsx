// The payments table's columns in their default order, labelled as the table catalogue names them.
import type { RecordColumnDef } from "@/components/record-table";
import type { ColumnType } from "@/lib/records/search";
import { TABLE_CATALOGUE } from "@/lib/records/table-catalogue";
import type { BankPayment } from "@/lib/server-api";

export type PaymentRow = BankPayment & Record<string, unknown>;

const TYPES: Record<string, { type: ColumnType; format?: string }> = {
  slNo: { type: "number" },
  pvDate: { type: "date" },
  chequeDate: { type: "date" },
  depDate: { type: "date" },
  realizedDate: { type: "date" },
  amount: { type: "number", format: "decimal-separator" },
  paymentType: { type: "select" },
  status: { type: "select" },
  pdcEntry: { type: "checkbox" },
  bankEntry: { type: "checkbox" },
  bankReconciled: { type: "checkbox" },
};

export const PAYMENT_COLUMNS: RecordColumnDef<PaymentRow>[] = TABLE_CATALOGUE["bank-payments"].columns
  .filter((c) => c.id !== "documents")
  .map((c) => ({ accessorKey: c.id, header: c.label, meta: TYPES[c.id] ?? { type: "text" } }));
