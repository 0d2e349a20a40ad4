// Each record table's name and its columns, as the permission editor offers them and as a
// user's allowed columns name them. Labels are kept exactly, mixed case and all.
import { deepFreeze } from "./freeze";

export interface CatalogueColumn {
  id: string;
  label: string;
}

export interface CatalogueTable {
  name: string;
  columns: readonly CatalogueColumn[];
}

const cols = (pairs: ReadonlyArray<readonly [string, string]>): CatalogueColumn[] =>
  pairs.map(([id, label]) => ({ id, label }));

export const TABLE_CATALOGUE: Readonly<Record<string, CatalogueTable>> = deepFreeze({
  "bank-payments": {
    name: "Bank Payments",
    columns: cols([
      ["slNo", "SL NO"],
      ["pvNo", "PV NO."],
      ["paymentType", "PAYMENT TYPE"],
      ["pvDate", "PV DATE"],
      ["chequeNo", "CHEQUE"],
      ["chequeDate", "CHQ DATE"],
      ["bank", "BANK"],
      ["ref", "Ref"],
      ["favoredTo", "FAVORED TO"],
      ["party", "PARTY"],
      ["description", "DESCRIPTION"],
      ["amount", "AMOUNT"],
      ["depDate", "CHQ/TT DEP. DATE"],
      ["realizedDate", "REALIZED DATE"],
      ["billNo", "BILL NO:"],
      ["status", "STATUS"],
      ["pdcEntry", "PDC ENTRY"],
      ["bankEntry", "BANK ENTRY"],
      ["bankReconciled", "BANK RECO"],
      ["documents", "DOCS"],
    ]),
  },
  "bank-receipts": {
    name: "Bank Receipts",
    columns: cols([
      ["slNo", "SL.NO"],
      ["chequeNo", "CHEQUE"],
      ["paymentType", "PAYMENT TYPE"],
      ["bank", "BANK"],
      ["chequeDate", "CHQ DATE"],
      ["favouredTo", "FAVOURED TO"],
      ["ref", "Ref"],
      ["party", "PARTY"],
      ["amount", "AMOUNT"],
      ["depDate", "CHQ/TT DEP. DATE"],
      ["realizationDate", "REALIZATION DATE"],
      ["billNo", "BILL NO:"],
      ["status", "STATUS"],
      ["bankEntry", "BANK ENTRY"],
      ["bankReconciled", "BANK RECO"],
      ["remarks", "REMARKS"],
      ["documents", "DOCS"],
    ]),
  },
  "bank-daily-deposits": {
    name: "Bank Daily Deposits",
    columns: cols([
      ["slNo", "Sl No"],
      ["date", "Date"],
      ["salesCashDate", "Sales Cash Of"],
      ["description", "Description"],
      ["amount", "Amount"],
      ["documents", "Docs"],
    ]),
  },
});

export function catalogueTable(tableId: unknown): CatalogueTable | undefined {
  return typeof tableId === "string" && Object.prototype.hasOwnProperty.call(TABLE_CATALOGUE, tableId)
    ? TABLE_CATALOGUE[tableId]
    : undefined;
}
