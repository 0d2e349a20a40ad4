// The payment row's keys, generated from its list of boxes (tests/support/row-keys.ts).
import { rowKeysTable, YEAR, YY, type KeysField } from "../../support/row-keys";

const FIELDS: KeysField[] = [
  { kind: "text", field: "ref", start: "R100", keys: ["R2", "00"], result: "R200", theirs: "R777", same: "R100" },
  { kind: "number", field: "amount", start: 1462, keys: ["15", "00"], result: 1500, theirs: 7770, same: "1462" },
  { kind: "date", field: "chequeDate", start: `${YEAR}-03-15`, keys: ["20", `03${YY}`], result: `${YEAR}-03-20`, theirs: `${YEAR}-03-12`, same: `1503${YY}`, movesOn: true },
  { kind: "picker", field: "favoredTo", start: "City Power", keys: [" L", "td"], result: "City Power Ltd", theirs: "Dubai Electricity", same: "City Power" },
  { kind: "suggestion", field: "description", start: "Rent 1462", keys: [" m", "ay"], result: "Rent 1462 may", theirs: "Rent 777", same: "Rent 1462" },
];

rowKeysTable("payment", {
  kind: "BANK_PAYMENT",
  route: "/bank-payments",
  update: "update_bank_payment",
  fields: FIELDS,
  lost: { field: "amount", start: 2210.4, typed: "2210.50", result: 2210.5 },
  // PV and cheque numbers are unique in a year.
  own: (n) => ({ pvNo: `PVK${n}`, chequeNo: String(700_000 + n) }),
});
