// The receipt row's keys, generated from its list of boxes (tests/support/row-keys.ts).
import { rowKeysTable, YEAR, YY, type KeysField } from "../../support/row-keys";

const FIELDS: KeysField[] = [
  { kind: "text", field: "ref", start: "R100", keys: ["R2", "00"], result: "R200", theirs: "R777", same: "R100" },
  { kind: "number", field: "amount", start: 1462, keys: ["15", "00"], result: 1500, theirs: 7770, same: "1462" },
  { kind: "date", field: "chequeDate", start: `${YEAR}-03-15`, keys: ["20", `03${YY}`], result: `${YEAR}-03-20`, theirs: `${YEAR}-03-12`, same: `1503${YY}`, movesOn: true },
  // FAVOURED TO saves a while after it is left.
  { kind: "picker", field: "favouredTo", start: "Qx Traders", keys: [" L", "td"], result: "Qx Traders Ltd", theirs: "Dubai Holdings", same: "Qx Traders" },
  { kind: "suggestion", field: "party", start: "Qx Party 14", keys: [" m", "ay"], result: "Qx Party 14 may", theirs: "Qx Party 77", same: "Qx Party 14" },
];

rowKeysTable("receipt", {
  kind: "BANK_RECEIPT",
  route: "/bank-receipts",
  update: "update_bank_receipt",
  fields: FIELDS,
  lost: { field: "amount", start: 2210.4, typed: "2210.50", result: 2210.5 },
  // Cheque numbers are unique in a year.
  own: (n) => ({ chequeNo: String(800_000 + n) }),
});
