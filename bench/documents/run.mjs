#!/usr/bin/env node
// Documents in the real window (WebKitGTK through WebDriver, pages from our own scheme) and in
// Chromium, each against a test server, with the document screens of the test harness:
//  - a 20 MB file picked from disk (through a file input, as the user picks one) sent by the
//    pages' uploadFile (HTTP multipart to /api/upload) beside curl posting the same file to the
//    same endpoint (target: at least 0.8× curl's rate); and, for information, the same bytes
//    sent from the page's memory;
//  - a 20-page PDF in the viewer: its first page drawn and every page shown (target: the real
//    window's first page within 1.5× of Chromium's), beside pdf.js alone doing the viewer's work
//    with none of our screens (bare: the engine's own figure) and pdf.js alone drawing page 1 on
//    a worker of its own;
//  - a 12-megapixel JPEG in the viewer until shown, and the viewer's strip until the thumbnails
//    of a PDF and a JPEG are shown.
// Run: node bench/documents/run.mjs [--rounds 3] [--engines webkit,chromium]
// Needs web/out (`npx next build`), tests/ installed, and build/velk-web for the real window.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import { arg, median } from "../support/export-site.mjs";
import { pageCaller } from "../support/page-call.mjs";
import { startServer } from "../../tests/e2e/harness.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { installHarness, openHarness } from "../../web/tests/documents/e2e/harness.mjs";
import { bulkBytes, pdfBytes } from "./files.mjs";
import { IN_PAGE } from "./in-page.mjs";

const ROUNDS = Number(arg("rounds", "3"));
const ENGINES = arg("engines", "webkit,chromium").split(",");
const MB = 1024 * 1024;
const UPLOAD = 20 * MB;
const PAGES = 20;
const stage = (text) => process.stderr.write(`${text}\n`);

async function prepare(server) {
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  await installHarness(server);
}

// An engine: its server, and `run` that evaluates an expression in the harness and answers it.
async function chromiumEngine(browser) {
  const server = await startServer();
  await prepare(server);
  const { context, page } = await openHarness(browser, server);
  await page.evaluate(IN_PAGE);
  const pick = (file) => page.setInputFiles("#bench-pick", file);
  return { name: "Chromium", server, run: (expr) => page.evaluate(expr), pick, close: async () => (await context.close(), await server.close()) };
}

async function webkitEngine() {
  const { startProgram, ORIGIN } = await import("../../tests/e2e/harness.mjs");
  const app = await startProgram();
  try {
    const { session, server } = app;
    await prepare(server);
    await session.navigate(`${ORIGIN}/login`);
    await session.find("#pin", 30000);
    const call = pageCaller(session);
    // The harness joins the page of our scheme: its modules come from the test server, the PDF
    // worker from the page's own origin, as the pages' own viewer gets it.
    await call(
      `(async () => {
         const root = document.createElement("div");
         root.id = "root";
         document.body.appendChild(root);
         await import(arguments[0]);
         await window.velk.wsClient.connect(arguments[1]);
         await window.velk.api.login("1234");
       })()`,
      [`${server.url}/harness/harness.js`, `127.0.0.1:${server.port}`],
    );
    await session.execute(`${IN_PAGE}; return true;`);
    const pick = (file) => session.pickFile("#bench-pick", file);
    return { name: "WebKitGTK", server, run: (expr) => call(expr), pick, close: () => app.stop() };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

async function measure(engine, jpeg, dir) {
  const { server, run } = engine;
  const got = { upload: [], curl: [], bytes: [], first: [], all: [], bareFirst: [], bareAll: [], alone: [], image: [], strip: [] };
  const bigPath = path.join(dir, "big.pdf");
  writeFileSync(bigPath, bulkBytes(UPLOAD));
  await engine.pick(bigPath);
  const pdf = pdfBytes(PAGES);
  const fallbacks = () => server.received({ command: "upload_file" }).length;
  for (let r = 0; r < ROUNDS; r++) {
    stage(`${engine.name} round ${r + 1}: upload`);
    const up = await run(`window.__docs.upload()`);
    if (server.files.get(up.path)?.size !== UPLOAD) throw new Error(`the upload of ${up.size} bytes stored ${up.path}`);
    got.upload.push(up.ms);
    const t0 = performance.now();
    // Asynchronous: the server runs in this process.
    await promisify(execFile)("curl", ["-s", "-o", "/dev/null", "-F", `file=@${bigPath}`, `${server.url}/api/upload`]);
    got.curl.push(performance.now() - t0);
    const fromBytes = await run(`window.__docs.uploadBytes(${UPLOAD})`);
    if (!fromBytes.path) throw new Error("the upload from bytes answered no path");
    got.bytes.push(fromBytes.ms);

    // Fresh names each round: nothing comes from a cache.
    stage(`${engine.name} round ${r + 1}: viewer`);
    const pdfPath = server.storeFile(`twenty-${r}.pdf`, pdf);
    const { first, all, width } = await run(`window.__docs.pdf(${JSON.stringify(pdfPath)}, ${PAGES})`);
    got.first.push(first);
    got.all.push(all);
    const bareUrl = `${server.url}/attachments/${server.storeFile(`bare-${r}.pdf`, pdf)}`;
    const bare = await run(`window.__docs.pdfBare(${JSON.stringify(bareUrl)}, ${PAGES}, ${width})`);
    got.bareFirst.push(bare.first);
    got.bareAll.push(bare.all);
    got.alone.push(await run(`window.__docs.pdfAlone(${JSON.stringify(`${server.url}/attachments/${server.storeFile(`alone-${r}.pdf`, pdf)}`)})`));
    got.image.push(await run(`window.__docs.image(${JSON.stringify(server.storeFile(`photo-${r}.jpg`, jpeg))})`));
    const stripPdf = server.storeFile(`strip-${r}.pdf`, pdf);
    const stripJpeg = server.storeFile(`strip-${r}.jpg`, jpeg);
    got.strip.push(await run(`window.__docs.strip(${JSON.stringify(stripPdf)}, ${JSON.stringify(stripJpeg)})`));
  }
  // An upload that left HTTP for the socket's fall-back would be measuring another path.
  if (fallbacks() > 0) throw new Error(`${engine.name}: ${fallbacks()} uploads went over the socket, not /api/upload`);
  return Object.fromEntries(Object.entries(got).map(([k, v]) => [k, median(v)]));
}

const browser = await launchChromium();
const dir = mkdtempSync(path.join(os.tmpdir(), "velk-docs-bench-"));
const results = [];
try {
  // The 12-megapixel JPEG, encoded once by Chromium and served alike to both engines.
  const maker = await browser.newPage();
  await maker.evaluate(IN_PAGE);
  const jpeg = Buffer.from(await maker.evaluate(() => window.__docs.makeJpeg()), "base64");
  await maker.close();
  for (const which of ENGINES) {
    const engine = which === "webkit" ? await webkitEngine() : await chromiumEngine(browser);
    try {
      results.push({ name: engine.name, ...(await measure(engine, jpeg, dir)) });
    } finally {
      await engine.close();
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
  await browser.close();
}

const rate = (ms) => (UPLOAD / MB / (ms / 1000)).toFixed(1);
const ms = (v) => v.toFixed(0);
const cols = [
  ["upload MB/s", (r) => rate(r.upload)],
  ["curl MB/s", (r) => rate(r.curl)],
  ["vs curl", (r) => `${(r.curl / r.upload).toFixed(2)}x`],
  ["bytes MB/s", (r) => rate(r.bytes)],
  ["PDF 1st page", (r) => ms(r.first)],
  ["PDF all shown", (r) => ms(r.all)],
  ["bare 1st page", (r) => ms(r.bareFirst)],
  ["bare all shown", (r) => ms(r.bareAll)],
  ["pdf.js alone p1", (r) => ms(r.alone)],
  ["JPEG shown", (r) => ms(r.image)],
  ["thumbnails", (r) => ms(r.strip)],
];
console.log(`documents, median of ${ROUNDS} rounds; times in ms from the viewer's mount`);
console.log(["engine".padEnd(10), ...cols.map(([h]) => h.padStart(15))].join(" "));
for (const r of results) console.log([r.name.padEnd(10), ...cols.map(([, f]) => f(r).padStart(15))].join(" "));
for (const r of results) {
  const ratio = r.curl / r.upload;
  console.log(`${r.name}: upload ${ratio.toFixed(2)}x curl's rate (target >= 0.80)${ratio < 0.8 ? "  MISSED" : ""}`);
}
const [wk, cr] = ["WebKitGTK", "Chromium"].map((n) => results.find((r) => r.name === n));
if (wk && cr) {
  const ratio = wk.first / cr.first;
  console.log(`real window's first PDF page: ${ratio.toFixed(2)}x Chromium's (target <= 1.50)${ratio > 1.5 ? "  MISSED" : ""}`);
  const bare = wk.bareFirst / cr.bareFirst;
  console.log(`pdf.js alone drawing as the viewer does (bare), real window / Chromium: first page ${bare.toFixed(2)}x, all pages ${(wk.bareAll / cr.bareAll).toFixed(2)}x`);
  console.log(`real window / Chromium: all pages ${(wk.all / cr.all).toFixed(2)}x, JPEG ${(wk.image / cr.image).toFixed(2)}x, thumbnails ${(wk.strip / cr.strip).toFixed(2)}x`);
}
