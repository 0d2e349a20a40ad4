// The steps run inside the page (Chromium, or the real window) on the documents harness
// (window.velk): each answers its times in ms. Plain script text, so that WebDriver can send it.
export const IN_PAGE = String.raw`
const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
const q = (s) => document.querySelector(s);
const shown = (img) => img && img.complete && img.naturalWidth > 0;
async function until(cond, what) {
  const t0 = performance.now();
  while (!cond()) {
    if (performance.now() - t0 > 120000) throw new Error("timed out waiting for " + what);
    await frame();
  }
}
async function closeViewer() {
  window.velk.update({ open: false });
  await until(() => !q('[data-testid="document-viewer"]'), "the viewer to close");
}
// Where the benchmark picks the file it uploads, as the user picks one in the attach dialog.
if (!q("#bench-pick")) document.body.appendChild(Object.assign(document.createElement("input"), { type: "file", id: "bench-pick" }));
window.__docs = {
  // The picked file through uploadFile, as the pages send the files the user picks.
  async upload() {
    const file = q("#bench-pick").files[0];
    const t0 = performance.now();
    const path = await window.velk.api.uploadFile("big.pdf", file);
    return { ms: performance.now() - t0, path, size: file.size };
  },
  // A file's bytes already in the page (size bytes, one in every 4 KiB set, as the picked file).
  async uploadBytes(size) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) bytes[i] = i & 0xff;
    const t0 = performance.now();
    const path = await window.velk.api.uploadFile("big.pdf", bytes);
    return { ms: performance.now() - t0, path };
  },
  // The viewer on one PDF: its first page drawn, and every page drawn and the column shown.
  async pdf(path, pages) {
    const t0 = performance.now();
    window.velk.mount("DocumentViewer", { open: true, files: [path] });
    let first = 0;
    await until(() => {
      const n = document.querySelectorAll('[data-testid="pdf-pages"] canvas').length;
      if (n >= 1 && !first) first = performance.now() - t0;
      const column = q('[data-testid="pdf-pages"]');
      return n >= pages && column && getComputedStyle(column).visibility === "visible";
    }, "the PDF's pages");
    const all = performance.now() - t0;
    const width = q('[data-testid="pdf-pages"] canvas').width;
    await closeViewer();
    return { first, all, width };
  },
  // pdf.js by itself doing what the viewer does, with none of our screens: on the next frame the
  // file fetched and opened on one shared worker, then every page drawn in turn at the viewer's
  // canvas width and put into a hidden column over the page; timed as the viewer is.
  async pdfBare(url, pages, width) {
    const box = Object.assign(document.createElement("div"), { style: "position:fixed;inset:4vh 2vw;overflow:auto;z-index:60;background:#fff" });
    const column = Object.assign(document.createElement("div"), { style: "visibility:hidden" });
    box.appendChild(column);
    document.body.appendChild(box);
    const t0 = performance.now();
    const drawing = (async () => {
      await frame();
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const pdfjs = await window.velk.loadPdfLibrary();
      window.__bareWorker ??= new pdfjs.PDFWorker();
      const doc = await pdfjs.getDocument({ data: bytes, worker: window.__bareWorker }).promise;
      for (let n = 1; n <= doc.numPages; n++) {
        const page = await doc.getPage(n);
        const viewport = page.getViewport({ scale: width / page.getViewport({ scale: 1 }).width });
        const canvas = document.createElement("canvas");
        canvas.width = Math.floor(viewport.width);
        canvas.height = Math.floor(viewport.height);
        canvas.style.width = "100%";
        await page.render({ canvas, viewport }).promise;
        column.appendChild(canvas);
      }
      column.style.visibility = "visible";
      return doc;
    })();
    let first = 0;
    await until(() => {
      const n = column.querySelectorAll("canvas").length;
      if (n >= 1 && !first) first = performance.now() - t0;
      return n >= pages && column.style.visibility === "visible";
    }, "the bare pages");
    const all = performance.now() - t0;
    await (await drawing).destroy();
    box.remove();
    return { first, all };
  },
  // The viewer on one picture: shown and decoded.
  async image(path) {
    const t0 = performance.now();
    window.velk.mount("DocumentViewer", { open: true, files: [path] });
    await until(() => shown(q('[data-testid="document-viewer"] img')), "the picture");
    await q('[data-testid="document-viewer"] img').decode();
    const ms = performance.now() - t0;
    await closeViewer();
    return ms;
  },
  // The viewer on a PDF and a picture: until the strip shows both thumbnails.
  async strip(pdf, jpeg) {
    const t0 = performance.now();
    window.velk.mount("DocumentViewer", { open: true, files: [pdf, jpeg] });
    await until(() => {
      const cells = [...document.querySelectorAll('[data-testid="viewer-strip"] button')];
      return cells.length === 2 && cells.every((c) => shown(c.querySelector("img")));
    }, "the strip's thumbnails");
    const ms = performance.now() - t0;
    await closeViewer();
    return ms;
  },
  // pdf.js by itself in the same page: the file fetched and its first page drawn at twice its size.
  async pdfAlone(url) {
    const t0 = performance.now();
    const pdfjs = await window.velk.loadPdfLibrary();
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    const doc = await pdfjs.getDocument({ data: bytes }).promise;
    const page = await doc.getPage(1);
    const viewport = page.getViewport({ scale: 2 });
    const canvas = document.createElement("canvas");
    canvas.width = viewport.width;
    canvas.height = viewport.height;
    await page.render({ canvas, viewport }).promise;
    await doc.destroy();
    return performance.now() - t0;
  },
  // A 12-megapixel JPEG of coloured blocks, as base64.
  async makeJpeg() {
    const c = document.createElement("canvas");
    c.width = 4000;
    c.height = 3000;
    const ctx = c.getContext("2d");
    for (let i = 0; i < 200; i++) {
      ctx.fillStyle = "hsl(" + i * 7 + ", 60%, 50%)";
      ctx.fillRect((i * 97) % 4000, (i * 53) % 3000, 400, 300);
    }
    const blob = await new Promise((r) => c.toBlob(r, "image/jpeg", 0.9));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  },
};`;
