// The PDF library, loaded when a PDF is first shown, with its worker from our own store.
type PdfJs = typeof import("pdfjs-dist");
type PdfWorker = InstanceType<PdfJs["PDFWorker"]>;
type PdfDocument = Awaited<ReturnType<PdfJs["getDocument"]>["promise"]>;

export const PDF_WORKER_URL = "/pdf.worker.min.mjs";

let library: Promise<PdfJs> | null = null;
let worker: PdfWorker | null = null;

export function loadPdfLibrary(): Promise<PdfJs> {
  library ??= import("pdfjs-dist").then((lib) => {
    lib.GlobalWorkerOptions.workerSrc = PDF_WORKER_URL;
    return lib;
  });
  library.catch(() => (library = null));
  return library;
}

// The page's one worker, which every document shares and none destroys: a worker of its own per
// document loads and compiles the worker script again each time, which in WebKit costs more than
// opening and drawing the document.
function sharedWorker(lib: PdfJs): PdfWorker {
  if (!worker || worker.destroyed) worker = new lib.PDFWorker();
  return worker;
}

// The library with the shared worker started, to ask for before fetching a PDF: the library and
// the worker's script load while the file comes. A failure is the caller's to see when it awaits.
export function preparePdfLibrary(): Promise<PdfJs> {
  const ready = loadPdfLibrary().then((lib) => (sharedWorker(lib), lib));
  ready.catch(() => undefined);
  return ready;
}

export function openPdf(lib: PdfJs, bytes: Uint8Array): Promise<PdfDocument> {
  return lib.getDocument({ data: bytes, worker: sharedWorker(lib) }).promise;
}

// The bytes of a PDF's address; an unsuccessful answer or an empty body fails.
export async function fetchPdfBytes(src: string): Promise<Uint8Array> {
  const res = await fetch(src);
  if (!res.ok) throw new Error(`fetch status ${res.status}`);
  const bytes = new Uint8Array(await res.arrayBuffer());
  if (bytes.length === 0) throw new Error("empty response body");
  return bytes;
}
