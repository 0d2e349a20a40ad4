// The reconciliation benchmark's data and in-page steps, shared by the timing run and the profiler:
// n statement lines over a year against as many records, and the steps as in-page functions.
export const YEAR = new Date().getFullYear();
// The years the page works in, whose records manual matching asks for.
export const WORKING_YEARS = Array.from({ length: YEAR - 2023 }, (_, k) => 2024 + k);

const PARTIES = ["ACME SUPPLIES", "CITY POWER", "ETISALAT", "AL FUTTAIM TRADING", "NORTHWIND TRADERS", "EMAAR PROPERTIES"];
// Spread over the twelve months in order, 28 days each.
const day = (i, n) => `${YEAR}-${String(Math.floor((i * 12) / n) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}`;

// n lines and n records: even lines are cheques paid (one payment each), odd ones transfers in
// (one receipt each); every third line is already matched.
export async function seed(server, n) {
  const st = server.statements;
  const byMonth = new Map();
  const payments = [];
  const receipts = [];
  const matches = [];
  for (let i = 0; i < n; i++) {
    const d = day(i, n);
    const debit = i % 2 === 0;
    const amount = Math.round((150 + ((i * 37) % 9000) + (i % 100) / 100) * 100) / 100;
    const party = PARTIES[i % PARTIES.length];
    const cheque = debit ? String(300000 + i) : null;
    const line = {
      date: `${d}T00:00:00.000Z`, valueDate: `${d}T00:00:00.000Z`, txnType: debit ? "Debit" : "Credit",
      description: debit ? `CHQ PAID ${party}` : `TRANSFER FROM ${party} REF T${i}`, chequeNo: cheque,
      debit: debit ? amount : null, credit: debit ? null : amount, balance: 100000 + i, txnCode: debit ? "CHQ" : "TRF",
    };
    const m = d.slice(0, 7);
    if (!byMonth.has(m)) byMonth.set(m, []);
    byMonth.get(m).push({ line, i });
    const id = i + 1;
    if (debit) payments.push({ id, year: YEAR, slNo: id, pvNo: `PV-${id}`, paymentType: "CHEQUE", pvDate: d, chequeNo: cheque, chequeDate: d, favoredTo: party, description: `Invoice ${id}`, amount, status: "PENDING", pdcEntry: "", bankEntry: "", bankReconciled: "", documents: [] });
    else receipts.push({ id, year: YEAR, slNo: id, paymentType: "TT", depDate: d, party, favouredTo: party, ref: `T${i}`, amount, status: "PENDING", bankEntry: "", bankReconciled: "", documents: [] });
  }
  await server.control("records", { kind: "BANK_PAYMENT", records: payments });
  await server.control("records", { kind: "BANK_RECEIPT", records: receipts });
  for (const [m, entries] of [...byMonth].sort()) {
    const { added } = st.importLines({ rows: entries.map((e) => e.line), sourceFile: `statement-${m}.xlsx`, fileData: null, meta: { periodFrom: `${m}-01T00:00:00.000Z`, periodTo: `${m}-28T00:00:00.000Z`, accountNumber: "1012345678901" }, user: { name: "Admin" } });
    added.forEach((l, k) => {
      const { i } = entries[k];
      if (i % 3 === 0) matches.push({ statementId: l.id, entityType: i % 2 === 0 ? "BANK_PAYMENT" : "BANK_RECEIPT", entityId: i + 1, matchType: "MANUAL" });
    });
  }
  const admin = [...server.users.values()].find((u) => u.role === "ADMIN");
  server.commands.get("confirm_reconciliation").handler({ conn: { user: admin }, params: { matches } });
}

// The steps, run inside the page (Chromium or the real window) as async function bodies; each
// answers its time in ms. The note under the table changes with every month, search and page.
export const IN_PAGE = String.raw`
const q = (s) => document.querySelector(s);
const footer = () => q('[data-slot="reco-table"] ~ p')?.textContent ?? null;
const until = (cond) => window.__timeUntil(() => {}, cond);
window.__reco = {
  async open() {
    q('a[href="/admin/server"]').click();
    await until(() => !q('[data-slot="reco-table"]'));
    await new Promise((r) => setTimeout(r, 1500));
    return window.__timeUntil(() => q('a[href="/bank-reconciliation"]').click(), () => q('[data-slot="reco-table"]:not([aria-hidden]) tbody tr[data-row-id]') !== null);
  },
  // The month select opened and a month chosen with the keyboard, as Radix takes it.
  async month(r) {
    const trigger = q('[role="combobox"][aria-label="Month"]');
    trigger.focus();
    trigger.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    await until(() => document.querySelectorAll('[role="option"]').length > 1);
    const options = [...document.querySelectorAll('[role="option"]')].slice(1);
    const el = options[r % options.length];
    const before = footer();
    return window.__timeUntil(() => { el.focus(); el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })); }, () => footer() !== before && !q('[role="option"]'));
  },
  async search() {
    const input = q('input[placeholder="Search lines…"]');
    const before = footer();
    const ms = await window.__timeUntil(() => window.__typeInto(input, "A"), () => footer() !== before);
    const typed = footer();
    window.__typeInto(input, "");
    await until(() => footer() !== typed);
    return ms;
  },
  // An open line paid in (its candidates are the receipts and the deposits of the working years).
  async manual() {
    const badge = [...document.querySelectorAll('[data-slot="reco-table"] tbody tr')]
      .filter((tr) => tr.textContent.includes("TRANSFER FROM"))
      .map((tr) => tr.querySelector('[data-slot="status-badge"]'))
      .find((b) => b && b.textContent !== "Done");
    if (!badge) throw new Error("no open line on the page: " + footer() + " / " + document.querySelectorAll('[data-slot="status-badge"]').length);
    const ms = await window.__timeUntil(() => badge.click(), () => q('[data-slot="manual-match"] [data-slot="candidate"]') !== null);
    document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await until(() => !q('[data-slot="manual-match"]'));
    return ms;
  },
};`;

// A page of the site in `context`, signed in as the seeded administrator, with the steps loaded.
export async function signedInPage(context, site) {
  const p = await context.newPage();
  await p.goto(`${site.url}/login`);
  await p.locator("#pin").fill("1234");
  await p.getByRole("button", { name: "Sign In" }).click();
  await p.locator('[data-slot="navbar-user"]').waitFor();
  await p.waitForTimeout(1500);
  await p.evaluate(IN_PAGE);
  return p;
}
