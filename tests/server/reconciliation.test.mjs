// Reconciliation over a real WebSocket: proposals, confirmation all-or-nothing, undo of a batch
// with its pushes, and deleting a statement file that has reconciled lines.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { clientPool, ok } from "./ws-client.mjs";

let server;
const clients = clientPool(() => server.wsUrl);
const connect = (pin = "1234") => clients.connect(pin);

before(async () => {
  server = await startTestServer({ port: 0, seed: false });
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  server.addUser({ name: "Clerk", pin: "5678", role: "USER" });
});
after(async () => {
  clients.closeAll();
  await server?.close();
});

const refused = (reply, pattern) => {
  assert.equal(reply.status, "error");
  assert.match(JSON.stringify(reply.error), pattern);
};
const linkEvents = (conn, action) => conn.pushes.filter((p) => p.data?.type === "ReconciliationLink" && p.data.action === action).map((p) => p.data);
const waitFor = async (fn) => {
  for (let i = 0; i < 100; i++) {
    const v = fn();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error("timed out");
};

const iso = (d) => `2031-05-${String(d).padStart(2, "0")}T00:00:00.000Z`;
const line = (d, over) => ({ date: iso(d), valueDate: iso(d), chequeNo: null, debit: null, credit: null, balance: 1000, txnCode: "X", ...over });

// A file of six lines: an exact cheque, a cheque paid for another amount, a named transfer, a
// transfer with two equal receipts, a bank charge, and a line nobody recorded.
async function setUp(conn) {
  const pay = async (fields) => ok(await conn.call("create_bank_payment", { request: { year: 2031, paymentType: "CHEQUE", pvDate: "2031-05-02", chequeDate: "2031-05-02", ...fields } }));
  const rec = async (fields) => ok(await conn.call("create_bank_receipt", { request: { year: 2031, paymentType: "TT", depDate: "2031-05-03", ...fields } }));
  const p1 = await pay({ pvNo: "PV-1", chequeNo: "000777", favoredTo: "Acme", amount: 16.01 });
  const p2 = await pay({ pvNo: "PV-2", chequeNo: "778", favoredTo: "City Power", amount: 500 });
  const r1 = await rec({ party: "Northwind Traders", amount: 2500 });
  await rec({ party: "Emaar", amount: 900 });
  await rec({ party: "Emaar", amount: 900 });
  const rows = [
    line(2, { txnType: "Debit", description: "CHQ PAID ACME", chequeNo: "777", debit: 16.01 }),
    line(2, { txnType: "Debit", description: "CHQ PAID CITY POWER", chequeNo: "778", debit: 505 }),
    line(3, { txnType: "Credit", description: "TRANSFER FROM NORTHWIND REF AB12", credit: 2500 }),
    line(3, { txnType: "Credit", description: "TRANSFER IN", credit: 900 }),
    line(4, { txnType: "Debit", description: "BANK CHARGES", debit: 10.5 }),
    line(5, { txnType: "Debit", description: "STANDING ORDER", debit: 42 }),
  ];
  const { added } = ok(await conn.call("import_bank_statement", { rows, sourceFile: "may.xlsx", fileData: [1, 2, 3], meta: { periodFrom: iso(1), periodTo: iso(31) } }));
  return { p1, p2, r1, lines: added };
}

test("proposals, a refused confirmation, confirmation, undo and file deletion", async () => {
  const admin = await connect();
  const other = await connect("5678");
  const { p1, p2, r1, lines } = await setUp(admin);
  const [chq, chqOff, trf, twoReceipts, charge, unknown] = lines.map((l) => l.id);

  const preview = ok(await admin.call("preview_reconciliation", {}));
  assert.deepEqual(preview.auto.map((a) => [a.statementId, a.matchType, a.entityId, a.amountDiff]), [
    [chq, "AUTO_CHEQUE", String(p1.id), 0],
    [trf, "AUTO_TRANSFER", String(r1.id), 0],
  ]);
  assert.equal(preview.auto[1].bankRef, "AB12");
  assert.deepEqual(preview.conflicts.map((c) => [c.statementId, c.entityId, c.amountDiff]), [
    [chqOff, String(p2.id), 5],
    [twoReceipts, "", 0],
  ]);
  assert.deepEqual(preview.ignorable, [{ statementId: charge, ignoreCategory: "BANK_CHARGE" }]);
  assert.deepEqual(preview.pending, [{ statementId: unknown }]);

  // One bad match refuses the whole request: nothing is linked.
  refused(await admin.call("confirm_reconciliation", { matches: [
    { statementId: chq, entityType: "BANK_PAYMENT", entityId: p1.id, matchType: "AUTO_CHEQUE" },
    { statementId: trf, entityType: "BANK_PAYMENT", entityId: p1.id, matchType: "MANUAL" },
  ] }), /Match 2: the entry is also named by match 1/);
  assert.deepEqual(await server.control("reconciliation-links"), []);

  const done = ok(await admin.call("confirm_reconciliation", { matches: preview.auto.map(({ statementId, entityType, entityId, matchType }) => ({ statementId, entityType, entityId, matchType })) }));
  assert.equal(done.confirmed.length, 2);
  assert.ok(done.confirmed.every((l) => l.batchId === done.batchId && l.createdBy === "Admin"));
  await waitFor(() => linkEvents(other, "create").length === 2);
  const rows = ok(await admin.call("get_bank_statements", { year: 2031 }));
  assert.equal(rows.find((r) => r.statement.id === chq).link.entityId, String(p1.id));
  assert.equal(ok(await admin.call("get_reco_entry", { entityType: "BANK_PAYMENT", entityId: p1.id })).realizedDate, "2031-05-02");

  // A linked line, or a record already linked, is refused.
  refused(await admin.call("confirm_reconciliation", { matches: [{ statementId: chq, entityType: "BANK_PAYMENT", entityId: p2.id, matchType: "MANUAL" }] }), /statement line is already linked/);
  refused(await admin.call("confirm_reconciliation", { matches: [{ statementId: chqOff, entityType: "BANK_PAYMENT", entityId: p1.id, matchType: "MANUAL" }] }), /already reconciled/);
  assert.deepEqual(ok(await admin.call("preview_reconciliation", {})).auto, []);

  // Another user may not undo the administrator's batch; the administrator may.
  refused(await other.call("undo_batch", { batchId: done.batchId }), /Only an administrator/);
  assert.deepEqual(ok(await admin.call("undo_batch", { batchId: done.batchId })), { success: true, undone: 2 });
  await waitFor(() => linkEvents(other, "delete").length === 2);
  assert.equal(ok(await admin.call("get_reco_entry", { entityType: "BANK_PAYMENT", entityId: p1.id })).realizedDate ?? null, null);
  assert.equal(ok(await admin.call("preview_reconciliation", {})).auto.length, 2);

  // Deleting a file with reconciled lines needs force; the preview tells what reverts and what stays.
  const again = ok(await admin.call("confirm_reconciliation", { matches: [
    { statementId: chq, entityType: "BANK_PAYMENT", entityId: p1.id, matchType: "MANUAL" },
    { statementId: trf, entityType: "BANK_RECEIPT", entityId: r1.id, matchType: "MANUAL" },
  ] }));
  ok(await admin.call("update_bank_payment", { id: p1.id, request: { realizedDate: "2031-05-06" } }));
  const batch = lines[0].importBatchId;
  const unlinkPreview = ok(await admin.call("preview_delete_statement_import", { importBatchId: batch }));
  assert.equal(unlinkPreview.lines, 6);
  assert.deepEqual(unlinkPreview.unlinks.map((u) => [u.entityType, u.revertFields, u.keptFields]), [
    ["BANK_PAYMENT", [], ["realizedDate"]],
    ["BANK_RECEIPT", ["realizationDate"], []],
  ]);
  refused(await admin.call("delete_statement_import", { importBatchId: batch, force: false }), /reconciled/);
  assert.equal((await server.control("statement-lines", { year: 2031 })).length, 6);
  const deleted = ok(await admin.call("delete_statement_import", { importBatchId: batch, force: true }));
  assert.deepEqual(deleted, { deleted: 6, unlinked: [
    { entityType: "BANK_PAYMENT", entityId: String(p1.id), keptFields: ["realizedDate"] },
    { entityType: "BANK_RECEIPT", entityId: String(r1.id), keptFields: [] },
  ] });
  assert.equal(again.confirmed.length, 2);
  assert.deepEqual(await server.control("statement-lines", { year: 2031 }), []);
  assert.deepEqual(await server.control("reconciliation-links"), []);
  assert.equal(ok(await admin.call("get_reco_entry", { entityType: "BANK_PAYMENT", entityId: p1.id })).realizedDate, "2031-05-06");
  assert.equal(ok(await admin.call("get_reco_entry", { entityType: "BANK_RECEIPT", entityId: r1.id })).realizationDate ?? null, null);
  const gone = await waitFor(() => other.pushes.find((p) => p.data?.action === "importDeleted"));
  assert.deepEqual(gone.data.deletedIds, lines.map((l) => l.id));
  assert.deepEqual(ok(await admin.call("get_statement_imports", {})), []);
});

test("the demonstration has matched, proposed, conflicting, charge and pending lines", async () => {
  const demo = await startTestServer({ port: 0, seed: true });
  try {
    const links = await demo.control("reconciliation-links");
    const preview = demo.commands.get("preview_reconciliation").handler({ params: {}, conn: {} });
    assert.ok(links.length > 0 && preview.auto.length > 0 && preview.conflicts.length > 0 && preview.pending.length > 0 && preview.ignorable.length > 0);
    const linkedMonths = new Set(links.map((l) => demo.statements.findLine(l.statementId).valueDate.slice(5, 7)));
    assert.deepEqual([...linkedMonths], ["01"]);
  } finally {
    await demo.close();
  }
});

test("auto add proposes unrecorded lines, makes records, reports twins and keeps ignore decisions", async () => {
  const admin = await connect();
  const other = await connect("5678");
  const d = (n) => `2032-03-${String(n).padStart(2, "0")}T00:00:00.000Z`;
  ok(await admin.call("create_bank_payment", { request: { year: 2032, paymentType: "CHEQUE", pvNo: "PV-T", pvDate: "2032-03-01", chequeNo: "0451", chequeDate: "2032-03-01", amount: 75 } }));
  const rows = [
    { date: d(2), valueDate: d(2), txnType: "Debit", description: "CHQ PAID ACME", chequeNo: "451", debit: 75, credit: null, balance: 1 },
    { date: d(3), valueDate: d(3), txnType: "Debit", description: "TRANSFER TO DEWA REF XY9", chequeNo: null, debit: 120.5, credit: null, balance: 1 },
    { date: d(4), valueDate: d(4), txnType: "Debit", description: "BANK CHARGES", chequeNo: null, debit: 10, credit: null, balance: 1 },
    { date: d(5), valueDate: d(5), txnType: "Debit", description: "CHQ PAID CITY POWER", chequeNo: "452", debit: 40, credit: null, balance: 1 },
    { date: d(5), valueDate: d(5), txnType: "Credit", description: "TRANSFER FROM INFOSYS", chequeNo: null, debit: null, credit: 999, balance: 1 },
  ];
  const { added: lines } = ok(await admin.call("import_bank_statement", { rows, sourceFile: "mar.xlsx", fileData: [1], meta: {} }));
  const [twin, tt, charge, chq] = lines.map((l) => l.id);

  const preview = ok(await admin.call("preview_auto_add", { entityType: "BANK_PAYMENT", year: 2032 }));
  assert.deepEqual(preview.add.map((a) => [a.statementId, a.bucket, a.favouredTo, a.bankRef, Boolean(a.matchHint)]), [
    [twin, "BP_CHEQUE", "ACME", null, true],
    [tt, "BP_TT", "DEWA", "XY9", false],
    [chq, "BP_CHEQUE", "CITY POWER", null, false],
  ]);
  assert.deepEqual(preview.ignored.map((a) => [a.statementId, a.bucket, a.addable]), [[charge, "IGNORE_CHARGE", false]]);
  assert.deepEqual(preview.skipped, []);

  // A bucket of the other side, or an unknown line, refuses the whole request.
  refused(await admin.call("confirm_auto_add", { adds: [{ statementId: tt, bucket: "BP_TT" }, { statementId: chq, bucket: "BR_CHEQUE" }], ignoredStatementIds: [], unignoredStatementIds: [] }), /cannot be added/);
  refused(await admin.call("confirm_auto_add", { adds: [], ignoredStatementIds: [chq], unignoredStatementIds: [] }), /non-empty/);

  const done = ok(await admin.call("confirm_auto_add", {
    adds: [
      { statementId: twin, bucket: "BP_CHEQUE", favouredTo: "Acme", ref: null, bankRef: null },
      { statementId: tt, bucket: "BP_TT", favouredTo: "Dubai Electricity", ref: "INV-9", bankRef: "XY9" },
    ],
    ignoredStatementIds: [chq],
    unignoredStatementIds: [],
  }));
  assert.equal(done.matched, 1);
  assert.deepEqual(done.added.map((r) => [r.paymentType, r.favoredTo, r.ref, r.amount, r.pvDate]), [["TT", "Dubai Electricity", "INV-9", 120.5, "2032-03-03"]]);
  await waitFor(() => other.pushes.some((p) => p.data?.type === "BankPayment" && p.data.action === "create" && p.data.id === done.added[0].id));

  const after = ok(await admin.call("preview_auto_add", { entityType: "BANK_PAYMENT", year: 2032 }));
  assert.deepEqual(after.ignored.map((a) => a.statementId), [charge, chq]);
  assert.ok(after.add.find((a) => a.statementId === tt).matchHint);

  // A matched line is listed apart with its record.
  const link = ok(await admin.call("confirm_reconciliation", { matches: [{ statementId: tt, entityType: "BANK_PAYMENT", entityId: done.added[0].id, matchType: "MANUAL" }] }));
  const skipped = ok(await admin.call("preview_auto_add", { entityType: "BANK_PAYMENT", year: 2032 })).skipped;
  assert.deepEqual(skipped.map((s) => [s.statementId, s.linkEntityId, s.linkMatchType, s.linkEntrySlNo]), [[tt, String(done.added[0].id), "MANUAL", String(done.added[0].slNo)]]);
  refused(await admin.call("confirm_auto_add", { adds: [{ statementId: tt, bucket: "BP_TT" }] }), /already matched/);
  assert.equal(link.confirmed.length, 1);

  const receipts = ok(await admin.call("preview_auto_add", { entityType: "BANK_RECEIPT", year: 2032 }));
  assert.deepEqual(receipts.add.map((a) => [a.bucket, a.favouredTo]), [["BR_TT", "INFOSYS"]]);
});

test("auto add counts identical lines against the records there are: k lines and j records add k - j", async () => {
  const admin = await connect();
  const d = `2033-04-02T00:00:00.000Z`;
  const payment = ok(await admin.call("create_bank_payment", { request: { year: 2033, paymentType: "TT", pvNo: "PV-K", pvDate: "2033-04-02", amount: 50 } }));
  const row = (description, debit) => ({ date: d, valueDate: d, txnType: "Debit", description, chequeNo: null, debit, credit: null, balance: null });
  const rows = [row("TRANSFER TO ACME", 50), row("TRANSFER TO ACME", 50), row("TRANSFER TO ACME", 50), row("TRANSFER TO DEWA", 20), row("TRANSFER TO DEWA", 20)];
  const { added: lines } = ok(await admin.call("import_bank_statement", { rows, sourceFile: "apr.xlsx", fileData: [1], meta: {} }));
  assert.equal(lines.length, 5);

  const hints = async () => ok(await admin.call("preview_auto_add", { entityType: "BANK_PAYMENT", year: 2033 })).add.map((a) => a.matchHint);
  const three = (j, names) => `Adding all 3 identical lines adds ${3 - j}: ${j} existing ${j === 1 ? "entry" : "entries"} (${names})`;
  assert.deepEqual(await hints(), [...Array(3).fill(three(1, `#${payment.slNo}`)), null, null]);

  const adds = lines.map((l) => ({ statementId: l.id, bucket: "BP_TT", favouredTo: null, ref: null, bankRef: null }));
  const first = ok(await admin.call("confirm_auto_add", { adds, ignoredStatementIds: [], unignoredStatementIds: [] }));
  assert.deepEqual([first.added.map((r) => r.amount), first.matched], [[50, 50, 20, 20], 1]);

  // Every line now has its record: the same request adds nothing.
  const slNos = (amount) => [payment, ...first.added].filter((r) => r.amount === amount).map((r) => `#${r.slNo}`).join(", ");
  assert.deepEqual(await hints(), [...Array(3).fill(three(3, slNos(50))), ...Array(2).fill(`Adding all 2 identical lines adds 0: 2 existing entries (${slNos(20)})`)]);
  const again = ok(await admin.call("confirm_auto_add", { adds, ignoredStatementIds: [], unignoredStatementIds: [] }));
  assert.deepEqual([again.added, again.matched], [[], 5]);
});

test("a cheque presented again gives two proposals for one payment; confirming both names the other match", async () => {
  const admin = await connect();
  const d = (n) => `2034-06-${String(n).padStart(2, "0")}T00:00:00.000Z`;
  const pay = ok(await admin.call("create_bank_payment", { request: { year: 2034, paymentType: "CHEQUE", pvNo: "PV-R", pvDate: "2034-06-01", chequeNo: "88123", chequeDate: "2034-06-01", amount: 300 } }));
  const cheque = (n) => ({ date: d(n), valueDate: d(n), txnType: "Debit", description: "CHQ PAID NORTHWIND", chequeNo: "88123", debit: 300, credit: null, balance: null });
  const rows = [cheque(2), { ...cheque(3), txnType: "Credit", description: "CHQ RETURNED NORTHWIND", debit: null, credit: 300 }, cheque(9)];
  const { added } = ok(await admin.call("import_bank_statement", { rows, sourceFile: "jun.xlsx", fileData: [1], meta: {} }));
  const [first, , again] = added.map((l) => l.id);

  const auto = ok(await admin.call("preview_reconciliation", {})).auto.filter((p) => p.entityId === String(pay.id));
  assert.deepEqual(auto.map((p) => p.statementId), [first, again]);
  const match = (statementId) => ({ statementId, entityType: "BANK_PAYMENT", entityId: String(pay.id), matchType: "AUTO_CHEQUE" });
  refused(await admin.call("confirm_reconciliation", { matches: [match(first), match(again)] }), /Match 2: the entry is also named by match 1/);
  assert.equal(ok(await admin.call("confirm_reconciliation", { matches: [match(again)] })).confirmed.length, 1);
});
