// Documents over loopback: the upload store's names, limits and confinement, attaching once
// per path, replace with undo, and phone sessions with their file ids and pushes.
import http from "node:http";
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { KINDS } from "./records/kinds.mjs";
import { startTestServer } from "./server.mjs";
import { openClient } from "./ws-client.mjs";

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
  if (pin) await call("login", { pin });
  return conn;
}

const result = (reply) => {
  assert.equal(reply.status, "success", JSON.stringify(reply.error));
  return reply.data ?? reply.result;
};

async function upload(name, bytes, path = "/api/upload") {
  const form = new FormData();
  form.append("file", new Blob([bytes]), name);
  const res = await fetch(`${server.url}${path}`, { method: "POST", body: form });
  return { status: res.status, type: res.headers.get("content-type"), body: await res.text() };
}

const PNG = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");

function newPayment() {
  return server.recordStore.insert(KINDS.BANK_PAYMENT, { year: 2026, documents: [] });
}

// A record's documents as the store holds them now (a change replaces the stored record).
const docsOf = (id) => server.records.get("BANK_PAYMENT").get(id).documents;

test("names with '..', '/', control characters or '#' are stored under generated names and kept as given", async () => {
  const names = ["../../etc/passwd.png", "a/b\\c.pdf", "bell\u0007\n.jpg", "#1 \"scan\"?.png"];
  for (const name of names) {
    const res = await upload(name, PNG);
    assert.equal(res.status, 200, res.body);
    const { filePath } = JSON.parse(res.body);
    assert.match(filePath, /^[0-9a-f-]{36}\.(png|pdf|jpg)$/);
    const served = await fetch(`${server.url}/attachments/${filePath}`);
    assert.equal(served.status, 200);
    assert.equal(Buffer.compare(Buffer.from(await served.arrayBuffer()), PNG), 0);
    assert.equal(served.headers.get("access-control-allow-origin"), "*");
    const c = await connect();
    const [meta] = result(await c.call("get_documents_by_paths", { paths: [filePath] }));
    assert.equal(meta.originalName, name);
  }
});

test("only stored files are served: paths that climb out of the store answer 404", async () => {
  for (const path of ["/attachments/..%2Fserver.mjs", "/attachments/../server.mjs", "/attachments/%2e%2e/%2e%2e/package.json", "/_next/..%2F..%2Fpackage.json"]) {
    const res = await fetch(`${server.url}${path}`);
    assert.equal(res.status, 404, path);
  }
});

test("uploads over the limit or of another type are refused with a plain reason", async () => {
  await server.control("upload-limit", { bytes: 1000 });
  try {
    const big = await upload("big.pdf", Buffer.alloc(1001));
    assert.deepEqual([big.status, big.type, big.body], [413, "text/plain; charset=utf-8", "File too large: 1001 bytes; the limit is 1000 bytes"]);
    const exe = await upload("tool.exe", Buffer.alloc(10));
    assert.deepEqual([exe.status, exe.body], [415, "File type not allowed: .exe"]);
    const c = await connect();
    const byCommand = await c.call("upload_file", { fileName: "big.pdf", fileData: [...Buffer.alloc(1001)] });
    assert.equal(byCommand.status, "error");
  } finally {
    await server.control("upload-limit", {});
  }
});

// Sends a multipart upload of `size` bytes in 64 KiB pieces, without waiting for the answer;
// answers the status, the answer's body and how many bytes had gone out when it came.
function streamUpload(size, { stateLength = false } = {}) {
  const boundary = "----streamed";
  const head = Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="big.pdf"\r\n\r\n`);
  const tail = Buffer.from(`\r\n--${boundary}--\r\n`);
  const total = head.length + size + tail.length;
  const headers = { "Content-Type": `multipart/form-data; boundary=${boundary}`, ...(stateLength ? { "Content-Length": total } : {}) };
  return new Promise((resolve, reject) => {
    let sent = 0;
    let answered = false;
    const req = http.request(`${server.url}/api/upload`, { method: "POST", headers }, (res) => {
      answered = true;
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => {
        const answer = { status: res.statusCode, body: Buffer.concat(chunks).toString(), sent };
        // A sender that learns late may still be writing: the connection must take that, not
        // reset it, or a sender that wrote first loses the refusal with its write's error.
        setTimeout(() => req.write(piece, (err) => (req.destroy(), err ? reject(err) : resolve(answer))), 100);
      });
    });
    req.on("error", reject);
    const piece = Buffer.alloc(64 * 1024);
    const write = () => {
      if (answered) return;
      if (sent === 0) req.write(head);
      if (sent >= size) return req.end(tail);
      sent += piece.length;
      // Each piece waits for the last to be taken up, so that an early answer is seen early.
      if (req.write(piece)) setImmediate(write);
      else req.once("drain", write);
    };
    if (!stateLength || total <= server.uploadLimit + 64 * 1024) write();
    else req.flushHeaders();
  });
}

test("an upload over the limit is refused while it streams, not once it is read whole", { timeout: 60_000 }, async () => {
  await server.control("upload-limit", { bytes: 1024 * 1024 });
  try {
    // Sent without a stated length: the answer comes while most of the 64 MiB is still unsent.
    const streamed = await streamUpload(64 * 1024 * 1024);
    assert.equal(streamed.status, 413, streamed.body);
    assert.match(streamed.body, /^File too large/);
    // Loopback's socket buffers take several MiB before the server reads any of it.
    assert.ok(streamed.sent < 16 * 1024 * 1024, `answered after ${streamed.sent} bytes`);
    // A stated length over the limit is refused before any of the body is sent.
    const stated = await streamUpload(64 * 1024 * 1024, { stateLength: true });
    assert.deepEqual([stated.status, stated.sent], [413, 0]);
    // The server still takes uploads within the limit.
    const fits = await upload("fits.pdf", Buffer.alloc(1024 * 1024));
    assert.equal(fits.status, 200, fits.body);
  } finally {
    await server.control("upload-limit", {});
  }
});

test("attaching a path twice is one attachment with the first batch id; replace and undo", async () => {
  const c = await connect();
  const rec = newPayment();
  const a = JSON.parse((await upload("a.png", PNG)).body).filePath;
  const b = JSON.parse((await upload("b.png", PNG)).body).filePath;
  const first = result(await c.call("attach_document_to_record", { entityType: "BANK_PAYMENT", id: rec.id, filePath: a, documentType: "INVOICE", batchId: "batch-1" }));
  const again = result(await c.call("attach_document_to_record", { entityType: "BANK_PAYMENT", id: rec.id, filePath: a, documentType: "INVOICE", batchId: "batch-2" }));
  assert.equal(first.batchId, "batch-1");
  assert.equal(again.batchId, "batch-1");
  assert.deepEqual(docsOf(rec.id), [{ path: a, type: "INVOICE" }]);
  const unknown = await c.call("attach_document_to_record", { entityType: "BANK_PAYMENT", id: rec.id, filePath: "nope.png", documentType: "INVOICE" });
  assert.equal(unknown.status, "error");

  result(await c.call("replace_document", { entityType: "BANK_PAYMENT", id: rec.id, oldFilePath: a, newFilePath: b, documentType: "INVOICE" }));
  assert.deepEqual(docsOf(rec.id), [{ path: b, type: "INVOICE" }]);
  result(await c.call("undo_action", { entityType: "BANK_PAYMENT", entityId: rec.id }));
  assert.deepEqual(docsOf(rec.id), [{ path: a, type: "INVOICE" }]);
  const recent = result(await c.call("get_recent_documents", { entityType: "BANK_PAYMENT", limit: 50 }));
  assert.deepEqual(recent[0], { id: 1, filePath: a, docType: "INVOICE", originalName: "a.png", mimeType: "image/png", fileSize: PNG.length, entityId: rec.id });
  result(await c.call("delete_attachment", { entityType: "BANK_PAYMENT", id: rec.id, filePath: a }));
  assert.deepEqual(docsOf(rec.id), []);
  // Every change went into the record's audit log, so the activity feed and undo see them.
  assert.deepEqual((await server.control("audit-log", { entityType: "BANK_PAYMENT", entityId: rec.id })).map((e) => e.action), ["UPDATE", "UPDATE", "UNDO", "UPDATE"]);
});

test("phone sessions: random ids, a file id must belong to its session, pushes carry the type, closed sessions refuse", async () => {
  const desk = await connect();
  const rec = newPayment();
  const s1 = result(await desk.call("create_mobile_upload_session", { mainType: "BANK_PAYMENT", subType: "PAYMENT_VOUCHER", recordId: rec.id }));
  const s2 = result(await desk.call("create_mobile_upload_session", { mainType: "BANK_PAYMENT", subType: "INVOICE" }));
  assert.match(s1.id, /^[0-9a-f]{32}$/);
  assert.notEqual(s1.id, s2.id);
  const session = await (await fetch(`${server.url}/api/session/${s1.id}`)).json();
  assert.equal(session.subType, "PAYMENT_VOUCHER");
  assert.ok(Date.parse(session.expiresAt) > Date.now());

  const sent = await upload("IMG_1.jpg", PNG, `/api/upload/${s1.id}`);
  assert.equal(sent.status, 200, sent.body);
  const { fileId } = JSON.parse(sent.body);
  const push = desk.pushes.find((p) => p.event === "DATA_CHANGED" && p.data.action === "attachment_uploaded");
  assert.deepEqual({ ...push.data, file_path: undefined }, { type: "BANK_PAYMENT", action: "attachment_uploaded", record_id: rec.id, sub_type: "PAYMENT_VOUCHER", file_path: undefined, session_id: s1.id });

  const foreign = await upload("x.jpg", PNG, `/api/upload/${s2.id}?fileId=${fileId}`);
  assert.deepEqual([foreign.status, foreign.body], [404, "File not found in this session"]);
  // A page is deleted only within its own session: another session's id, or none, reaches nothing.
  for (const params of [{ fileId, sessionId: s2.id }, { fileId }]) {
    const refused = await desk.call("delete_mobile_upload_file", params);
    assert.equal(refused.status, "error", JSON.stringify(params));
  }
  assert.equal(result(await desk.call("get_mobile_upload_files", { sessionId: s1.id })).length, 1);
  const replaced = await upload("y.jpg", PNG, `/api/upload/${s1.id}?fileId=${fileId}`);
  assert.equal(replaced.status, 200);
  const files = result(await desk.call("get_mobile_upload_files", { sessionId: s1.id }));
  assert.equal(files.length, 1);
  assert.equal(files[0].filePath, JSON.parse(replaced.body).filePath);

  result(await desk.call("complete_mobile_upload", { sessionId: s1.id, fileNames: ["PV-1.jpg"] }));
  assert.deepEqual(docsOf(rec.id), [{ path: files[0].filePath, type: "PAYMENT_VOUCHER" }]);
  const late = await upload("z.jpg", PNG, `/api/upload/${s1.id}`);
  assert.deepEqual([late.status, late.body], [410, "Session closed"]);
  result(await desk.call("cancel_mobile_upload_session", { sessionId: s2.id }));
  assert.equal((await fetch(`${server.url}/api/session/${s2.id}`)).status, 410);
  assert.equal((await fetch(`${server.url}/api/session/unknown`)).status, 404);
});

test("an upload key sent again answers the file stored under it, over HTTP, the socket and a phone session alike", async () => {
  const desk = await connect();
  const count = async () => (await server.control("files")).length;
  const before = await count();
  const first = JSON.parse((await upload("a.png", PNG, "/api/upload?uploadKey=key-0001-aaaa")).body).filePath;
  const again = [
    JSON.parse((await upload("a.png", PNG, "/api/upload?uploadKey=key-0001-aaaa")).body).filePath,
    result(await desk.call("upload_file", { fileName: "a.png", fileData: [...PNG], uploadKey: "key-0001-aaaa" })),
  ];
  assert.deepEqual(again, [first, first]);
  assert.equal(await count(), before + 1);
  // Without a key, or with one that is no id of the client's making, each upload is its own.
  for (const path of ["/api/upload", "/api/upload?uploadKey=short", "/api/upload?uploadKey=../../x-yyyyyy"]) {
    assert.notEqual(JSON.parse((await upload("a.png", PNG, path)).body).filePath, first, path);
  }
  assert.equal(await count(), before + 4);

  const session = result(await desk.call("create_mobile_upload_session", { mainType: "BANK_PAYMENT", subType: "INVOICE" }));
  const sent = [];
  for (const key of ["phone-key-1", "phone-key-1", "phone-key-2"]) sent.push(JSON.parse((await upload("p.jpg", PNG, `/api/upload/${session.id}?uploadKey=${key}`)).body));
  assert.deepEqual(sent[1], sent[0]);
  assert.notEqual(sent[2].fileId, sent[0].fileId);
  assert.deepEqual(result(await desk.call("get_mobile_upload_files", { sessionId: session.id })).map((f) => f.id), [sent[0].fileId, sent[2].fileId]);
});

test("the phone page and its scripts come from the web export", async (t) => {
  const res = await fetch(`${server.url}/m-upload.html`);
  if (res.status === 404) return t.skip("web/out is not built");
  assert.equal(res.status, 200);
  assert.match(res.headers.get("content-type"), /^text\/html/);
  const script = /src="(\/_next\/[^"]+\.js)"/.exec(await res.text())?.[1];
  const js = await fetch(`${server.url}${script}`);
  assert.equal(js.headers.get("content-type"), "text/javascript");
});
