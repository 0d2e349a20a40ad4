#!/usr/bin/env node
// Documents in Chromium against the test server, each beside its floor:
//  - a 20 MB upload through the pages' uploadFile (HTTP multipart to /api/upload) beside curl
//    posting the same bytes to the same endpoint (target: at least 0.8× curl's rate);
//  - a 20-page PDF in the viewer: time to its first page and to all pages, beside pdf.js alone
//    drawing page 1 in the same page (target: first page within 1.5× of that);
//  - a 12-megapixel JPEG in the viewer: time until the picture is shown, beside the browser
//    decoding the same file by itself.
// Run: node bench/documents/run.mjs [rounds]   (needs web/ built: npx next build, and tests/ installed)
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startServer } from '../../tests/e2e/harness.mjs';
import { launchChromium } from '../../web/tests/support/chromium.mjs';
import { installHarness, openHarness } from '../../web/tests/documents/e2e/harness.mjs';

const ROUNDS = Number(process.argv[2] ?? 3);
const MB = 1024 * 1024;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// A PDF of n pages, each with some text and a few lines to draw.
function pdfBytes(pages) {
  const objects = [];
  const kids = [];
  objects[1] = '<< /Type /Catalog /Pages 2 0 R >>';
  objects[3] = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
  for (let i = 0; i < pages; i++) {
    const n = 4 + i * 2;
    let content = `BT /F1 36 Tf 72 760 Td (Statement page ${i + 1}) Tj ET\n`;
    for (let l = 0; l < 40; l++) content += `BT /F1 10 Tf 72 ${700 - l * 15} Td (Line ${l + 1} ..... AED ${(l * 1234.5).toFixed(2)}) Tj ET\n`;
    objects[n] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${n + 1} 0 R >>`;
    objects[n + 1] = `<< /Length ${content.length} >>\nstream\n${content}endstream`;
    kids.push(`${n} 0 R`);
  }
  objects[2] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`;
  let out = '%PDF-1.4\n';
  const offsets = [];
  for (let n = 1; n < objects.length; n++) {
    offsets[n] = out.length;
    out += `${n} 0 obj\n${objects[n]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let n = 1; n < objects.length; n++) out += `${String(offsets[n]).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

const local = await startServer({ seed: true });
await installHarness(local);
const browser = await launchChromium();
const { page } = await openHarness(browser, local);

// ---- upload ----
const stage = (text) => process.stderr.write(`${text}\n`);
stage('upload');
const dir = mkdtempSync(path.join(os.tmpdir(), 'velk-docs-bench-'));
const big = Buffer.alloc(20 * MB);
for (let i = 0; i < big.length; i += 4096) big[i] = i & 0xff;
const bigPath = path.join(dir, 'big.pdf');
writeFileSync(bigPath, big);
const ours = [];
const curl = [];
for (let r = 0; r < ROUNDS; r++) {
  ours.push(
    await page.evaluate(async (size) => {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 4096) bytes[i] = i & 0xff;
      const t0 = performance.now();
      await window.velk.api.uploadFile('big.pdf', bytes);
      return performance.now() - t0;
    }, big.length),
  );
  const t0 = performance.now();
  // Asynchronous: the server runs in this process.
  await promisify(execFile)('curl', ['-s', '-o', '/dev/null', '-F', `file=@${bigPath}`, `${local.url}/api/upload`]);
  curl.push(performance.now() - t0);
}
rmSync(dir, { recursive: true, force: true });

// ---- viewer ----
stage('viewer');
const pdfPath = local.storeFile('twenty.pdf', pdfBytes(20));
const jpeg = Buffer.from(
  await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = 4000;
    c.height = 3000;
    const ctx = c.getContext('2d');
    for (let i = 0; i < 200; i++) {
      ctx.fillStyle = `hsl(${i * 7}, 60%, 50%)`;
      ctx.fillRect((i * 97) % 4000, (i * 53) % 3000, 400, 300);
    }
    const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.9));
    return [...new Uint8Array(await blob.arrayBuffer())];
  }),
);
const jpegPath = local.storeFile('photo.jpg', jpeg);

const pdfFirst = [];
const pdfAll = [];
const pdfFloor = [];
const imgShown = [];
const imgFloor = [];
for (let r = 0; r < ROUNDS; r++) {
  const t = await page.evaluate(async (p) => {
    const t0 = performance.now();
    window.velk.mount('DocumentViewer', { open: true, files: [p] });
    let first = 0;
    for (;;) {
      const n = document.querySelectorAll('[data-testid="pdf-pages"] canvas').length;
      if (n >= 1 && !first) first = performance.now() - t0;
      if (n >= 20) break;
      await new Promise((res) => requestAnimationFrame(res));
    }
    const all = performance.now() - t0;
    window.velk.update({ open: false });
    return { first, all };
  }, pdfPath);
  pdfFirst.push(t.first);
  pdfAll.push(t.all);
  pdfFloor.push(
    await page.evaluate(async (url) => {
      const t0 = performance.now();
      const pdfjs = await window.velk.loadPdfLibrary();
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const doc = await pdfjs.getDocument({ data: bytes }).promise;
      const pg = await doc.getPage(1);
      const vp = pg.getViewport({ scale: 2 });
      const c = document.createElement('canvas');
      c.width = vp.width;
      c.height = vp.height;
      await pg.render({ canvas: c, viewport: vp }).promise;
      await doc.destroy();
      return performance.now() - t0;
    }, `${local.url}/attachments/${pdfPath}`),
  );
  imgShown.push(
    await page.evaluate(async (p) => {
      const t0 = performance.now();
      window.velk.mount('DocumentViewer', { open: true, files: [p] });
      for (;;) {
        const img = document.querySelector('[data-testid="document-viewer"] img');
        if (img && img.complete && img.naturalWidth > 0) {
          await img.decode();
          break;
        }
        await new Promise((res) => requestAnimationFrame(res));
      }
      const took = performance.now() - t0;
      window.velk.update({ open: false });
      return took;
    }, jpegPath),
  );
  imgFloor.push(
    await page.evaluate(async (url) => {
      const t0 = performance.now();
      const img = new Image();
      img.src = `${url}?r=${Math.random()}`;
      await img.decode();
      return performance.now() - t0;
    }, `${local.url}/attachments/${jpegPath}`),
  );
}

const rate = (ms) => (20 / (ms / 1000)).toFixed(1);
const row = (what, ours, floor, unit, ratio, target) => console.log(`${what.padEnd(34)} ${ours.padStart(10)} ${floor.padStart(10)} ${unit.padEnd(5)} ${ratio.padStart(6)}  ${target}`);
console.log(`documents in Chromium, median of ${ROUNDS}`);
row('what', 'ours', 'floor', 'unit', 'ratio', 'target');
row('upload 20 MB (floor: curl)', rate(median(ours)), rate(median(curl)), 'MB/s', (median(curl) / median(ours)).toFixed(2), '>= 0.80');
row('PDF 20 pages: first page', median(pdfFirst).toFixed(0), median(pdfFloor).toFixed(0), 'ms', (median(pdfFirst) / median(pdfFloor)).toFixed(2), '<= 1.50 (floor: pdf.js alone, page 1)');
row('PDF 20 pages: all pages', median(pdfAll).toFixed(0), '', 'ms', '', '');
row('JPEG 12 MP: shown (floor: load+decode)', median(imgShown).toFixed(0), median(imgFloor).toFixed(0), 'ms', (median(imgShown) / median(imgFloor)).toFixed(2), '');

await browser.close();
await local.close();
