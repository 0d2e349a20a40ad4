// The real window: the PDF library's worker comes from our own store as a JavaScript module
// and starts in WebKit, so a stored PDF opened from the record table is drawn off the page's own
// thread; and a file dragged from the desktop onto a tile of the attach dialog, opened from a
// record's inline row, is read, uploaded and attached.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { ORIGIN, dragFiles, followLink, saveShot, screenPointOf, signIn, useProgram } from "./harness.mjs";

const year = new Date().getFullYear();
// A 1 × 1 PNG.
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", "base64");
const dir = mkdtempSync(path.join(os.tmpdir(), "velk-docs-drop-"));
let display, session, server;
const skip = useProgram((app) => ({ display, session, server } = app), { seed: true });
after(() => rmSync(dir, { recursive: true, force: true }));

const bodyText = () => session.execute("return document.body.innerText");

// The row opens on its REF cell; its paperclip opens the attach dialog.
async function openAttachDialog(id) {
  await session.execute(`document.querySelector('tr[data-row-id="${id}"] td[data-column-id="ref"]').click()`);
  const upload = 'tr[data-slot="inline-row"] [data-slot="row-documents"] button[title="Upload attachments (Desktop/Mobile)"]';
  await session.find(upload, 20000);
  await session.execute(`document.querySelector(arguments[0]).click()`, [upload]);
  await session.find('[data-testid="doc-tile"]', 20000);
  // The tiles settle (the record's own pages are added, drops are listened to) before a drop is aimed.
  await new Promise((r) => setTimeout(r, 2000));
}

// Drags a file from the desktop onto a tile, at the fractions [x, y] of its width and height,
// and waits for its new page. WebKit's rectangles leave the density's zoom out; the window shows them zoomed.
async function dropOnTile(type, at) {
  const tileCss = `[data-testid="doc-tile"][data-doc-type="${type}"]`;
  const pagesOnTile = () => session.execute(`return document.querySelectorAll(arguments[0] + ' [data-testid="tile-page"]').length`, [tileCss]);
  const pagesBefore = await pagesOnTile();
  const rect = await session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     const zoom = Number(document.documentElement.style.zoom || 1);
     return { x: (r.left + r.width * arguments[1][0]) * zoom, y: (r.top + r.height * arguments[1][1]) * zoom };`,
    [tileCss, at],
  );
  const file = path.join(dir, "voucher scan.png");
  writeFileSync(file, PNG);
  // What the window reported, for the message when the drop does not land.
  await session.execute(
    `window.__drops = []; ["velk://drag-enter", "velk://drag-drop", "velk://drag-leave"].forEach((n) => window.__VELK__.listen(n, (e) => window.__drops.push([e.event, e.payload])))`,
  );
  await dragFiles(display.display, [file], screenPointOf(display.display, "VELK App", rect.x, rect.y));
  try {
    await session.waitFor(async () => (await pagesOnTile()) > pagesBefore, `the dropped page on the ${type} tile`, 20000);
  } catch (err) {
    err.message += `\naimed at ${JSON.stringify(rect)}; window events: ${JSON.stringify(await session.execute("return window.__drops"))}\npage text: ${await bodyText()}`;
    throw err;
  }
}

test("the PDF worker is served as text/javascript and starts as a module worker", { skip }, async () => {
  await session.navigate(`${ORIGIN}/login`);
  await session.waitFor(async () => new URL(await session.url()).pathname === "/login", "/login");
  const seen = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async () => {
       const res = await fetch("/pdf.worker.min.mjs");
       const type = res.headers.get("content-type");
       const worker = new Worker("/pdf.worker.min.mjs", { type: "module" });
       const started = await new Promise((resolve) => {
         worker.onerror = (e) => resolve("error: " + (e.message || "failed"));
         // pdf.js's worker answers its handshake once its module ran.
         worker.onmessage = (e) => resolve(e.data && e.data.targetName !== undefined ? "ready" : "message");
         worker.postMessage({ sourceName: "main", targetName: "worker", action: "test", data: new Uint8Array(1) });
         setTimeout(() => resolve("silent"), 5000);
       });
       worker.terminate();
       return { status: res.status, type, started };
     })().then(done, (e) => done({ error: String(e) }));`,
  );
  assert.deepEqual(seen, { status: 200, type: "text/javascript", started: "ready" });
});

test("a file dropped on a tile of a payment row's attach dialog is uploaded and attached", { skip, timeout: 180000 }, async () => {
  await signIn(session);
  await followLink(session, "/bank-payments", '[data-slot="bank-payments"] tbody tr[data-row-id]');

  const id = await session.execute(`return document.querySelector('[data-slot="bank-payments"] tbody tr[data-row-id]').dataset.rowId`);
  const payments = () => server.control("records", { kind: "BANK_PAYMENT", year });
  const rec = (await payments()).find((r) => String(r.id) === id);
  const docsBefore = rec.documents.length;
  const filesBefore = new Set((await server.control("files")).map((f) => f.name));

  await openAttachDialog(id);
  await dropOnTile("PAYMENT_VOUCHER", [0.5, 0.5]);
  await session.clickButton("Upload");

  // Stored under a generated name, named after the record, and attached to it.
  const stored = await session.waitFor(async () => {
    const now = (await payments()).find((r) => r.id === rec.id);
    return now.documents.length > docsBefore ? now : null;
  }, "the attached page", 30000);
  const added = (await server.control("files")).filter((f) => !filesBefore.has(f.name));
  assert.equal(added.length, 1, JSON.stringify(added));
  assert.equal(added[0].size, PNG.length);
  assert.match(added[0].originalName, new RegExp(`^PV-${rec.pvNo}-.*\\.png$`));
  assert.deepEqual(stored.documents.at(-1), { path: added[0].name, type: "PAYMENT_VOUCHER" });
  // Closing the dialog saved and closed the row; the table's cell lists the new page.
  await session.waitFor(async () => (await session.execute(`return document.querySelector('tr[data-slot="inline-row"]') === null`)) === true, "the row closed", 20000);
  await session.waitFor(
    async () => (await session.execute(`return document.querySelectorAll('tr[data-row-id="${id}"] td[data-column-id="docs"] [data-slot="attachment-chip"]').length`)) === docsBefore + 1,
    "the new chip",
    20000,
  );
  assert.ok(!(await bodyText()).includes("Hover over a document tile"));
});

test("a stored PDF opened from its chip in the payments table is drawn by a worker from our store", { skip, timeout: 120000 }, async () => {
  if (!(await session.execute(`return document.querySelector('[data-slot="navbar-user"]') !== null`))) await signIn(session);
  await followLink(session, "/bank-payments", '[data-slot="bank-payments"] tbody tr[data-row-id]');
  // The first row gets a stored PDF of the demonstration; the page reads it when it opens again.
  const id = await session.execute(`return document.querySelector('[data-slot="bank-payments"] tbody tr[data-row-id]').dataset.rowId`);
  const list = await server.control("records", { kind: "BANK_PAYMENT", year });
  const pdf = list.flatMap((r) => r.documents ?? []).find((d) => d.path.endsWith(".pdf"));
  const rec = list.find((r) => String(r.id) === id);
  await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...rec, documents: [...rec.documents, pdf] }] });
  await followLink(session, "/dashboard", "main h1");
  await session.waitFor(async () => (await session.text("main h1")) === "Dashboard", "the dashboard", 30000);
  const chip = `[data-slot="bank-payments"] tr[data-row-id="${id}"] td[data-column-id="docs"] [data-slot="attachment-chip"][data-path="${pdf.path}"] button`;
  await followLink(session, "/bank-payments", chip);
  await session.execute("document.querySelector(arguments[0]).click()", [chip]);
  const drawn = await session.waitFor(
    () =>
      session.execute(`
        const canvas = document.querySelector('[data-testid="pdf-pages"] canvas[data-page="1"]');
        if (!canvas) return null;
        const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
        let ink = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 3] > 0) ink++;
        return { width: canvas.width, ink };
      `),
    "the PDF's first page",
    60000,
  );
  assert.ok(drawn.width > 300 && drawn.ink > 100, JSON.stringify(drawn));
  // A worker did the work: pdf.js's only other way runs the worker's script on the page's own
  // thread, which leaves its handler on the page's global object.
  assert.equal(await session.execute("return typeof globalThis.pdfjsWorker"), "undefined");
  await saveShot(session, "documents-pdf-viewer.png");
});

test("at the comfortable density a file dropped near a tile's right edge lands on that tile", { skip, timeout: 180000 }, async () => {
  if (!(await session.execute(`return document.querySelector('[data-slot="navbar-user"]') !== null`))) await signIn(session);
  // Buttons pressed in the page: zoomed in, some lie below the window's edge, where the driver does not click.
  const press = async (label) => {
    await session.findButton(label, 20000);
    await session.execute("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]).click()", [label]);
  };
  const density = async (label) => {
    await followLink(session, "/admin/settings", "main h1");
    await press(label);
    await session.waitFor(async () => (await bodyText()).includes(`View set to ${label}`), `the ${label} density`);
  };
  await density("Comfortable");
  try {
    await followLink(session, "/bank-payments", '[data-slot="bank-payments"] tbody tr[data-row-id]');
    const id = await session.execute(`return document.querySelector('[data-slot="bank-payments"] tbody tr[data-row-id]').dataset.rowId`);
    await openAttachDialog(id);
    // Near the right edge of the last tile, the furthest right: a position read at the wrong
    // scale falls beyond it.
    const last = await session.execute(`return [...document.querySelectorAll('[data-testid="doc-tile"]')].at(-1).dataset.docType`);
    await dropOnTile(last, [0.92, 0.15]);
    await press("Upload");
    await session.waitFor(async () => (await session.execute(`return document.querySelector('[data-testid="attach-dialog"]') === null`)) === true, "the dialog closed", 30000);
  } finally {
    await density("Normal");
  }
});

test("a failed upload leaves its pages staged, marked, in the open dialog over the open row", { skip, timeout: 180000 }, async () => {
  if (!(await session.execute(`return document.querySelector('[data-slot="navbar-user"]') !== null`))) await signIn(session);
  await followLink(session, "/bank-payments", '[data-slot="bank-payments"] tbody tr[data-row-id]');
  const id = await session.execute(`return document.querySelector('[data-slot="bank-payments"] tbody tr[data-row-id]').dataset.rowId`);
  await openAttachDialog(id);
  await server.control("upload", { status: 413, body: "File too large" });
  try {
    await dropOnTile("INVOICE", [0.5, 0.5]);
    await session.clickButton("Upload");
    const failed = '[data-testid="doc-tile"][data-doc-type="INVOICE"] [data-testid="page-failure"]';
    await session.waitFor(async () => (await session.execute(`return document.querySelectorAll(arguments[0]).length`, [failed])) === 1, "the page marked", 30000);
    await saveShot(session, "upload-failed.png");
    assert.equal(await session.execute(`return document.querySelector('[data-testid="attach-dialog"]') !== null`), true);
    assert.equal(await session.execute(`return document.querySelector('tr[data-slot="inline-row"]') !== null`), true);
    assert.deepEqual(await server.control("received", { command: "upload_file" }), []);
  } finally {
    await server.control("upload", { normal: true });
  }
});
