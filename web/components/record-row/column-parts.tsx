"use client";
// Column pieces the record pages share: the serial number, dates as dd/MM/yy, amounts in AED,
// the payment type, Tally flag columns and the narration with its copy button.
import type { CellContext } from "@tanstack/react-table";

import { NarrationText } from "@/components/narrations/narration-text";
import type { RecordColumnDef, TableRecord } from "@/components/record-table";
import { LIST_DATE_FORMAT, listAmount, listDate } from "@/lib/records/list-values";
import type { RecordKind } from "@/lib/server-api";

export { LIST_DATE_FORMAT };

type Cell = Pick<CellContext<TableRecord, unknown>, "getValue">;

/** A stored date as the list shows it (dd/MM/yy), empty when none. */
export const dateCell = ({ getValue }: Cell) => listDate(getValue());

export function dateColumn<T extends TableRecord>(id: string, header: string, minSize: number): RecordColumnDef<T> {
  return { accessorKey: id, header, minSize, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell };
}

export function textColumn<T extends TableRecord>(id: string, header: string, minSize: number): RecordColumnDef<T> {
  return { accessorKey: id, header, minSize, sortingFn: "alphanumeric", meta: { type: "text" } };
}

export function slNoColumn<T extends TableRecord>(header = "SL NO"): RecordColumnDef<T> {
  return { accessorKey: "slNo", header, minSize: 70, size: 70, sortingFn: "alphanumeric", meta: { type: "number" } };
}

/** The amount in AED with two decimals; `missing` is what a record without a number shows. */
export function amountColumn<T extends TableRecord>(missing: (v: unknown) => string = () => ""): RecordColumnDef<T> {
  return {
    accessorKey: "amount",
    header: "AMOUNT",
    minSize: 120,
    sortingFn: "basic",
    meta: { type: "number", format: "decimal-separator" },
    cell: ({ getValue }) => {
      const v = getValue();
      return <span className="block text-right tabular-nums">{typeof v === "number" ? listAmount(v) : missing(v)}</span>;
    },
  };
}

/** A listed amount that is absent reads as 0.00 (receipts). */
export const zeroAmount = () => listAmount(0);

export function paymentTypeColumn<T extends TableRecord>(minSize: number): RecordColumnDef<T> {
  return {
    accessorKey: "paymentType",
    header: "PAYMENT TYPE",
    minSize,
    sortingFn: "alphanumeric",
    meta: { type: "select" },
    cell: ({ getValue }) => <span className="text-primary font-semibold">{String(getValue() || "CHEQUE")}</span>,
  };
}

export function tallyFlagColumn<T extends TableRecord>(id: string, header: string, tallyFlag: string, tallyEntity: RecordKind): RecordColumnDef<T> {
  return { accessorKey: id, header, minSize: 120, sortingFn: "basic", meta: { type: "checkbox", tallyFlag, tallyEntity } };
}

/** The narration column; `shown` gives the text the list shows for a record. */
export function narrationColumn<T extends TableRecord>(shown: (record: T) => string, header = "NARRATION"): RecordColumnDef<T> {
  return {
    accessorKey: "narration",
    header,
    minSize: 300,
    sortingFn: "alphanumeric",
    meta: { type: "text" },
    cell: ({ row }) => <NarrationText text={shown(row.original)} />,
  };
}

/** The ids of a page's columns, which table preferences are read against. */
export function columnIdsOf<T extends TableRecord>(columns: readonly RecordColumnDef<T>[]): string[] {
  return columns.map((c) => String((c as { accessorKey?: string }).accessorKey));
}
