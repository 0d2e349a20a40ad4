// Statement files made from one description, in every way banks vary it: the titles of what is
// not posted, written with counts, amounts, colons, dates and times, over the first column or the
// narration; account labels anywhere in a text; remarks inside the lines that name accounts; a
// second account or a sub-account. Each variant knows what a right reading of it is, so a
// property can hold over all of them (bank-files.test.ts runs a bounded number with a fixed seed;
// bench/statement-import/variants.mjs runs more).
import fc from "fast-check";

import { FORMS, statementFile } from "./fixtures.mjs";

// For runs outside the web half, which has the library installed.
export { fc };

export const ACCOUNT = "1012345678901";
const HEAD = ["Date", "Value Date", "Description", "Debit", "Credit", "Balance"];
const PERIOD = ["Period From 01-Jan-2025 to 31-Jan-2025"];

const NOT_POSTED = [
  "Pending Transactions",
  "Transactions awaiting posting",
  "Memo items",
  "Future dated transactions",
  "Transactions to be posted",
  "Uncleared items",
  "Card authorisations",
  "Held items",
  "Unposted transactions",
  "Items on hold",
];
// What a title carries beside its words; "^" puts the count before them.
const FIGURES = ["", " (2)", " (2 items)", " - 2 items", ": 2", "^", " (AED 155.75)", " as at 31.05.2026 14:30", " as at 31/05/2026", " - 3 Transactions"];
const ACCOUNT_LABELS = ["Account Number : ", "A/C No: ", "Acct No. ", "Statement of Account for A/C No. ", "ACCOUNT STATEMENT - A/C No: "];
const REMARKS = ["Transfer to A/C No 556677889900 as instructed", "Payment from Account No. 998877665544", "Ref: TRF to IBAN AE12 0260 0010 1555 6667 701"];

const narration = (text) => [null, null, text, null, null, null];

/** A description of a file: what it holds and how it writes it. */
export const variantArb = fc.record({
  form: fc.constantFrom(...FORMS),
  label: fc.constantFrom(...ACCOUNT_LABELS),
  posted: fc.array(fc.record({ debit: fc.boolean(), cents: fc.integer({ min: 1, max: 500_000 }) }), { minLength: 2, maxLength: 5 }),
  pending: fc.option(
    fc.record({
      words: fc.constantFrom(...NOT_POSTED),
      figures: fc.constantFrom(...FIGURES),
      upper: fc.boolean(),
      // Over the first column, over the narration, or as a heading of its own.
      where: fc.constantFrom("first", "narration", "heading"),
      // After the lines without a header, or before them with its own header.
      before: fc.boolean(),
      holds: fc.integer({ min: 1, max: 3 }),
    }),
    { nil: null },
  ),
  remark: fc.option(fc.record({ text: fc.constantFrom(...REMARKS), at: fc.nat() }), { nil: null }),
  second: fc.option(fc.record({ label: fc.constantFrom(...ACCOUNT_LABELS), sub: fc.boolean() }), { nil: null }),
});

const money = (cents) => {
  const [whole, frac] = (cents / 100).toFixed(2).split(".");
  return `${whole.replace(/\B(?=(\d{3})+$)/g, ",")}.${frac}`;
};
const day = (n) => `${String(5 + n).padStart(2, "0")}/01/2025`;

/** The file a description gives, with what a right reading takes and refuses. */
export function variantFile(v) {
  let balance = 1_000_000;
  const posted = v.posted.map((l, k) => {
    balance += l.debit ? -l.cents : l.cents;
    return [day(k), day(k), `LINE ${k}`, l.debit ? money(l.cents) : "", l.debit ? "" : money(l.cents), money(balance)];
  });
  const postedRows = [...posted];
  if (v.remark) postedRows.splice(1 + (v.remark.at % (posted.length - 1)), 0, [v.remark.text]);
  const pieces = [{ rows: [[`${v.label}${ACCOUNT}`], PERIOD] }];
  const p = v.pending;
  const holds = p ? Array.from({ length: p.holds }, (_, k) => [day(20 + k), day(20 + k), `HOLD ${k}`, "12.50", "", ""]) : [];
  let title = null;
  if (p) {
    title = p.figures === "^" ? `2 ${p.words}` : `${p.words}${p.figures}`;
    if (p.upper) title = title.toUpperCase();
  }
  const titlePiece = () => (p.where === "heading" ? { title } : { rows: [p.where === "first" ? [title] : narration(title)] });
  if (p?.before) pieces.push(titlePiece(), { rows: [HEAD, ...holds] }, { blank: true });
  pieces.push({ rows: [HEAD, ...postedRows] });
  if (p && !p.before) pieces.push(titlePiece(), { rows: holds });
  let other = null;
  if (v.second) {
    other = v.second.sub ? `${ACCOUNT} 01` : "2098765432101";
    pieces.push({ blank: true }, { rows: [[`${v.second.label}${other}`], ["Currency : USD"]] }, { rows: [HEAD, ["05/01/2025", "05/01/2025", "WIRE IN", "", "1,200.00", "3,200.00"]] });
  }
  const file = statementFile(pieces, v.form);
  return { ...file, title, taken: posted.map((r) => r[2]), refusal: other === null ? null : `The file holds the lines of 2 accounts (${ACCOUNT}, ${other}): export one account's statement at a time` };
}

/**
 * What is wrong with a reading of the file, or null: the lines taken are the posted ones and
 * never a hold or another account's; a not-posted section is left out under its title as written;
 * a file with two accounts is refused with that reason.
 */
export function variantFault(file, outcome) {
  if (file.refusal !== null) return outcome.ok ? "read a file with two accounts' lines" : outcome.message === file.refusal ? null : `refused as "${outcome.message}"`;
  if (!outcome.ok) return `refused as "${outcome.message}"`;
  const s = outcome.statement;
  const taken = s.rows.map((r) => r.description);
  if (taken.some((d) => /^HOLD|WIRE/.test(d))) return `took ${taken.join(", ")}`;
  if (taken.join("|") !== file.taken.join("|")) return `took ${taken.join(", ")} for ${file.taken.join(", ")}`;
  if (file.title !== null) {
    const held = s.sections.find((x) => x.lines.some((l) => l.description.startsWith("HOLD")));
    if (!held || held.taken || held.title !== file.title) return `held section ${JSON.stringify(held && { title: held.title, taken: held.taken })} for "${file.title}"`;
  }
  return null;
}
