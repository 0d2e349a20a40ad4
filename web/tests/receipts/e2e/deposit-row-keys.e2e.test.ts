// The daily deposit row's keys, generated from its list of boxes (tests/support/row-keys.ts).
import { rowKeysTable, YEAR, YY, type KeysField } from "../../support/row-keys";

const FIELDS: KeysField[] = [
  // Escape in AMOUNT first sets a non-zero amount to 0; the second Escape asks. Tab from it
  // lands on a button of the row: the box is left all the same.
  { kind: "number", field: "amount", start: 1462, keys: ["15", "00"], result: 1500, theirs: 7770, same: "1462", escapeZeroes: true },
  // Every date here lies within the sales cash days' allowed distance.
  { kind: "date", field: "date", start: `${YEAR}-03-15`, keys: ["14", `03${YY}`], result: `${YEAR}-03-14`, theirs: `${YEAR}-03-16`, same: `1503${YY}`, movesOn: true },
  // DESCRIPTION saves a while after it is left.
  { kind: "suggestion", field: "description", start: "Qx Sales 14", keys: [" m", "ay"], result: "Qx Sales 14 may", theirs: "Qx Sales 77", same: "Qx Sales 14" },
];

rowKeysTable("daily deposit", {
  kind: "BANK_DEPOSIT",
  route: "/bank-daily-deposits",
  update: "update_bank_daily_deposit",
  fields: FIELDS,
  lost: { field: "amount", start: 2210.4, typed: "2210.50", result: 2210.5 },
  own: () => ({ date: `${YEAR}-03-15`, salesCashDate: `${YEAR}-03-13` }),
});
