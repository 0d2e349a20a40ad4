// Statement imports over a real WebSocket: the duplicate check, the import with its push, and
// what a line must hold to be stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { barrier, openClient, pushOf } from "./ws-client.mjs";

let server;
const open = [];

before(async () => {
  server = await startTestServer({ port: 0, seed: true });
});
after(async () => {
  for (const c of open) c.ws.terminate();
  await server?.close();
});

async function connect(pin = "1234") {
  const conn = await openClient(server.wsUrl);
  const { call } = conn;
  open.push(conn);
  await call("auth", { app_version: "1.0.0", platform: "linux" });
  if (pin) assert.equal((await call("login", { pin })).status, "success");
  return conn;
}

const ok = (reply) => {
  assert.equal(reply.status, "success", JSON.stringify(reply.error));
  return reply.result;
};

const line = (over = {}) => ({
  date: "2031-03-04T00:00:00.000Z",
  valueDate: "2031-03-04T00:00:00.000Z",
  txnType: "Debit",
  description: "CHQ PAID ACME",
  chequeNo: "123",
  debit: 100.1,
  credit: null,
  balance: 900,
  txnCode: "CHQ",
  ...over,
});
const meta = { periodFrom: "2031-03-01T00:00:00.000Z", periodTo: "2031-03-31T00:00:00.000Z", accountNumber: "ACC-1" };

test("the demonstration holds two months of statement lines with their imports", async () => {
  const c = await connect();
  const rows = ok(await c.call("get_bank_statements", { year: new Date().getFullYear() }));
  assert.ok(rows.length > 30, `${rows.length} lines`);
  assert.ok(rows.every((r) => typeof r.statement.id === "string" && r.statement.importBatchId));
  // Partly matched: some lines carry their link, the rest none.
  assert.ok(rows.every((r) => r.link === null || r.link.statementId === r.statement.id));
  assert.ok(rows.some((r) => r.link) && rows.some((r) => !r.link));
  assert.equal(ok(await c.call("get_statement_imports")).length, 2);
});

test("an import adds the new lines, skips those held, and tells the other connections", async () => {
  const a = await connect();
  const b = await connect("5678");
  const first = [line(), line({ txnType: "Credit", debit: null, credit: 50, description: "TRANSFER IN", chequeNo: null, balance: 950 })];
  assert.deepEqual(ok(await a.call("preview_bank_statement_import", { rows: first })), { duplicates: [], newCount: 2, duplicateCount: 0 });

  const since = b.pushes.length;
  const done = ok(await a.call("import_bank_statement", { rows: first, sourceFile: "C:\\exports\\march.xlsx", fileData: [80, 75, 3, 4], meta }));
  assert.equal(done.skipped, 0);
  assert.equal(done.added.length, 2);
  for (const l of done.added) {
    assert.equal(typeof l.id, "string");
    assert.equal(l.sourceFile, "march.xlsx");
    assert.equal(l.accountNumber, "ACC-1");
    assert.equal(l.year, 2031);
  }
  assert.deepEqual({ ...done.added[0], id: 0, importBatchId: 0, createdAt: 0 }, { ...line(), id: 0, importBatchId: 0, createdAt: 0, sourceFile: "march.xlsx", accountNumber: "ACC-1", year: 2031 });
  const push = await pushOf(b, "DATA_CHANGED", since, (d) => d.type === "BankStatement");
  assert.equal(push.data.action, "import");
  assert.deepEqual(push.data.data.map((l) => l.id), done.added.map((l) => l.id));
  assert.equal(push.data.statementImport.rowCount, 2);
  assert.equal(push.data.statementImport.sourceFile, "march.xlsx");
  // Anything the import sent the importing connection has come once a later push has.
  await barrier(server, a);
  assert.ok(!a.pushes.some((p) => p.data?.type === "BankStatement"), "not to the importing connection");

  // Same lines again, one new, and a second copy of a held line: only the new and the copy are added.
  const again = [line({ description: "cHq   paid acme" }), line({ valueDate: "2031-03-05T00:00:00.000Z", debit: 7 }), first[1], line()];
  assert.deepEqual(ok(await a.call("preview_bank_statement_import", { rows: again })), { duplicates: [0, 2], newCount: 2, duplicateCount: 2 });
  const second = ok(await a.call("import_bank_statement", { rows: again, sourceFile: "march-again.xlsx", fileData: [], meta }));
  assert.equal(second.skipped, 2);
  assert.deepEqual(second.added.map((l) => [l.valueDate.slice(0, 10), l.debit]), [["2031-03-05", 7], ["2031-03-04", 100.1]]);
  assert.equal(ok(await a.call("get_bank_statements", { year: 2031 })).length, 4);
});

test("a year forgotten by the control holds no lines, its imports are gone, and its lines are new again", async () => {
  const c = await connect();
  const rows = [line({ valueDate: "2033-05-06T00:00:00.000Z", date: "2033-05-06T00:00:00.000Z" })];
  const imports = async () => ok(await c.call("get_statement_imports"));
  const before = (await imports()).length;
  ok(await c.call("import_bank_statement", { rows, sourceFile: "may.xlsx", fileData: [], meta }));
  assert.equal(await server.control("forget-statement-year", { year: 2033 }), 1);
  assert.deepEqual(ok(await c.call("get_bank_statements", { year: 2033 })), []);
  assert.equal((await imports()).length, before);
  assert.deepEqual(ok(await c.call("preview_bank_statement_import", { rows })).duplicates, []);
  assert.ok(ok(await c.call("get_bank_statements", { year: new Date().getFullYear() })).length > 30, "other years kept");
});

test("amounts are compared in cents", async () => {
  const c = await connect();
  const rows = [line({ valueDate: "2032-01-02T00:00:00.000Z", date: "2032-01-02T00:00:00.000Z", debit: 0.1 + 0.2, balance: null })];
  ok(await c.call("import_bank_statement", { rows, sourceFile: "a.xls", fileData: [], meta }));
  const same = [{ ...rows[0], debit: 0.3 }];
  assert.deepEqual(ok(await c.call("preview_bank_statement_import", { rows: same })).duplicates, [0]);
});

test("lines that are not statement lines are refused and nothing is stored", async () => {
  const c = await connect();
  const before = ok(await c.call("get_bank_statements", { year: null })).length;
  for (const [rows, message] of [
    ["x", /rows must be a list/],
    [[line({ txnType: "D" })], /Line 1: txnType/],
    [[line(), line({ valueDate: "2031-03-04" })], /Line 2: valueDate/],
    [[line({ description: "  " })], /description is required/],
    [[line({ debit: "100" })], /debit must be a number/],
  ]) {
    const r = await c.call("import_bank_statement", { rows, sourceFile: "x.xlsx", fileData: [], meta });
    assert.equal(r.status, "error");
    assert.match(JSON.stringify(r.error), message);
  }
  const r = await c.call("import_bank_statement", { rows: [line({ debit: 3 })], sourceFile: "x.xlsx", fileData: [1, 256], meta });
  assert.match(JSON.stringify(r.error), /byte values/);
  assert.equal(ok(await c.call("get_bank_statements", { year: null })).length, before);
});

test("a signed-out connection may neither check nor import", async () => {
  const c = await connect(null);
  for (const command of ["preview_bank_statement_import", "import_bank_statement"]) {
    const r = await c.call(command, { rows: [line()], sourceFile: "x.xlsx", fileData: [], meta });
    assert.equal(r.status, "error");
    assert.match(JSON.stringify(r.error), /Not signed in/);
  }
});
