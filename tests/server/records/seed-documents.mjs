// The demonstration's scanned documents: each record gets the papers its kind files (vouchers,
// invoices, slips as one-page PDFs with the record's own figures; cheques as pictures), older
// records mostly complete and recent ones still missing some, so the dashboard's compliance
// tables show both.
import zlib from 'node:zlib';

const COMPANY = 'Gulf Tiles & Building Materials Trading LLC';
const ADDRESS = 'Warehouse 14, Al Quoz Industrial Area 3, Dubai, UAE - TRN 100234567800003';

// ---- one-page PDF with lines of text ------------------------------------------------------

const pdfText = (s) => String(s).replace(/[^\x20-\x7e]/g, ' ').replace(/[\\()]/g, (c) => `\\${c}`);

/** A PDF page (A5 landscape) with a heading and lines of [size, x, y, text]. */
export function textPdf(lines) {
  const content = lines.map(([size, x, y, text]) => `BT /F1 ${size} Tf ${x} ${y} Td (${pdfText(text)}) Tj ET`).join('\n');
  const rule = '0.6 w 40 330 m 555 330 l S 40 60 m 555 60 l S';
  const stream = `${content}\n${rule}`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 420] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
  ];
  let out = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

// A paper: the company's letterhead, a title, then label/value rows. Every test server of a
// process seeds the same books, so each paper is drawn once and its bytes kept.
const papers = new Map();
function paper(title, rows, footer = 'Scanned copy - accounts department') {
  const key = JSON.stringify([title, rows, footer]);
  let bytes = papers.get(key);
  if (bytes === undefined) {
    if (papers.size >= 20_000) papers.clear();
    bytes = drawPaper(title, rows, footer);
    papers.set(key, bytes);
  }
  return bytes;
}

function drawPaper(title, rows, footer) {
  const lines = [
    [13, 40, 385, COMPANY],
    [8, 40, 370, ADDRESS],
    [16, 40, 340, title],
  ];
  rows.forEach(([label, value], i) => {
    lines.push([10, 40, 305 - i * 22, label], [10, 190, 305 - i * 22, value ?? '']);
  });
  lines.push([8, 40, 45, footer]);
  return textPdf(lines);
}

// ---- a cheque as a picture ----------------------------------------------------------------

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

/** An RGB picture of `w`×`h` drawn by `paint(x, y)` → [r, g, b], as PNG bytes. */
export function png(w, h, paint) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    const row = y * (w * 3 + 1);
    for (let x = 0; x < w; x++) {
      const c = paint(x, y);
      const at = row + 1 + x * 3;
      raw[at] = c[0];
      raw[at + 1] = c[1];
      raw[at + 2] = c[2];
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

const BANK_COLOURS = { ENBD: [0, 61, 121], MSHQ: [0, 112, 80], ADCB: [170, 20, 30], FAB: [20, 60, 140], RAK: [200, 90, 20] };

// A cheque leaf: the bank's band, the payee and amount lines, the amount box, a signature and
// the code line; the serial number shifts the strokes, in a few variants drawn once each.
const cheques = new Map();
function chequePicture(bank, serial) {
  const key = `${bank in BANK_COLOURS ? bank : 'ENBD'}:${Number(String(serial).replace(/\D/g, '') || 0) % 4}`;
  if (!cheques.has(key)) cheques.set(key, drawCheque(...key.split(':')));
  return cheques.get(key);
}

function drawCheque(bank, variant) {
  const [r, g, b] = BANK_COLOURS[bank];
  const tint = [235 + (r > 150 ? 10 : 0), 240, 235 + (b > 100 ? 10 : 0)].map((v) => Math.min(255, v));
  const seed = Number(variant) * 37;
  const W = 480;
  const H = 216;
  return png(W, H, (x, y) => {
    if (x < 3 || y < 3 || x >= W - 3 || y >= H - 3) return [150, 150, 150];
    if (y < 34) return [r, g, b];
    if ((y === 92 || y === 122) && x > 40 && x < 330) return [90, 90, 90];
    if (x > 350 && x < 460 && y > 84 && y < 112 && (x === 351 || x === 459 || y === 85 || y === 111)) return [90, 90, 90];
    const sig = 160 + 8 * Math.sin((x + seed) / 9);
    if (x > 320 && x < 450 && Math.abs(y - sig) < 1.3) return [20, 30, 110];
    if (y > 188 && y < 200 && x > 40 && x < 420 && (x + seed) % 9 < 5) return [30, 30, 30];
    return (x * 7 + y * 3) % 53 === 0 ? [tint[0] - 25, tint[1] - 25, tint[2] - 25] : tint;
  });
}

// ---- which papers a record has -------------------------------------------------------------

const AED = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const money = (n) => `AED ${AED.format(Number(n || 0))}`;
const day = (text) => String(text ?? '').slice(0, 10);

// Per kind: the papers in the order they are filed, each with when it applies and how it is made.
const PAPERS = {
  BANK_PAYMENT: [
    { type: 'PAYMENT_VOUCHER', name: (r) => `PV-${r.pvNo}-${day(r.pvDate)}.pdf`, make: (r) => paper('PAYMENT VOUCHER', [['PV No', r.pvNo], ['Date', day(r.pvDate)], ['Paid to', r.favoredTo], ['Amount', money(r.amount)], ['Mode', r.paymentType === 'TT' ? 'Telegraphic transfer' : `${r.paymentType} ${r.chequeNo}`], ['Towards', r.description], ['Approved by', 'Finance Manager']]) },
    { type: 'CHEQUE_COPY', when: (r) => r.paymentType === 'CHEQUE', name: (r) => `CHQ-${r.chequeNo}-${day(r.chequeDate ?? r.pvDate)}.png`, make: (r) => chequePicture(r.bank, r.chequeNo) },
    { type: 'INVOICE', when: (r) => !!r.ref, name: (r) => `${r.ref}.pdf`, make: (r) => paper('TAX INVOICE', [['Supplier', r.favoredTo], ['Invoice No', r.ref], ['Date', day(r.pvDate)], ['Description', r.description], ['Total incl. VAT', money(r.amount)]], `Received from ${r.favoredTo}`) },
    { type: 'OTHERS', when: (r) => r.paymentType === 'TT', chance: 0.5, name: (r) => `TT-application-PV-${r.pvNo}.pdf`, make: (r) => paper('TT APPLICATION', [['Beneficiary', r.favoredTo], ['Amount', money(r.amount)], ['Debit account', 'ENBD 1015-123456-001'], ['Value date', day(r.pvDate)]]) },
  ],
  BANK_RECEIPT: [
    { type: 'CHEQUE_COPY', when: (r) => r.paymentType === 'CHEQUE', name: (r) => `RCHQ-${r.chequeNo}-${day(r.chequeDate)}.png`, make: (r) => chequePicture(r.bank, r.chequeNo) },
    { type: 'TT_COPY', when: (r) => r.paymentType === 'TT', name: (r) => `TT-${r.ref}-${day(r.depDate)}.pdf`, make: (r) => paper('INWARD REMITTANCE ADVICE', [['Remitter', r.party], ['Amount', money(r.amount)], ['Credited on', day(r.depDate)], ['Reference', r.ref]], 'Emirates NBD - Trade Services') },
    { type: 'BILL_COPY', when: (r) => !!r.billNo, name: (r) => `BILL-${r.billNo}.pdf`, make: (r) => paper('SALES INVOICE', [['Bill No', r.billNo], ['Customer', r.favouredTo], ['Reference', r.ref], ['Amount', money(r.amount)]]) },
    { type: 'DEPOSIT SLIP', when: (r) => r.paymentType !== 'TT', name: (r) => `DEP-${r.slNo}-${day(r.depDate)}.pdf`, make: (r) => paper('CHEQUE / CASH DEPOSIT SLIP', [['Account', 'ENBD 1015-123456-001'], ['Deposited on', day(r.depDate)], ['Cheque No', r.chequeNo || '-'], ['Drawn on', r.bank || '-'], ['Amount', money(r.amount)]], 'Bank counter stamp') },
    { type: 'OTHERS', chance: 0.08, name: (r) => `remittance-note-${r.slNo}-${day(r.depDate)}.pdf`, make: (r) => paper('REMITTANCE NOTE', [['From', r.party], ['Amount', money(r.amount)], ['Remarks', r.remarks || 'Against open invoices']]) },
  ],
  BANK_DEPOSIT: [
    { type: 'DEPOSIT_SLIP', name: (r) => `DS-${r.slNo}-${day(r.date)}.pdf`, make: (r) => paper('CASH DEPOSIT SLIP', [['Account', 'ENBD 1015-123456-001'], ['Date', day(r.date)], ['Sales of', r.salesCashDate], ['Amount', money(r.amount)]], 'Bank counter stamp') },
    { type: 'CASH COUNT SLIP', name: (r) => `cash-count-${r.slNo}-${day(r.date)}.pdf`, make: (r) => paper('CASH COUNT SLIP', cashCount(r.amount), r.description) },
  ],
};

// Notes of 1000, 500, 200, 100, 50 and the rest, as the cashier counted them.
function cashCount(amount) {
  let left = Math.round(Number(amount) || 0);
  const rows = [];
  for (const note of [1000, 500, 200, 100, 50, 20, 10, 5]) {
    const n = Math.floor(left / note);
    if (n > 0) rows.push([`AED ${note} x ${n}`, money(n * note)]);
    left -= n * note;
  }
  return [...rows.slice(0, 6), ['Total', money(amount)]];
}

/**
 * Attaches the demonstration papers to a stored record. `rnd` decides which are missing (more
 * often the younger the record); `at` is the record's date, which the files take as theirs.
 */
export function seedRecordDocuments(server, kind, rec, { rnd, at, recent }) {
  const filed = recent ? 0.45 : 0.9;
  const documents = [];
  for (const p of PAPERS[kind] ?? []) {
    if (p.when && !p.when(rec)) continue;
    if (rnd() >= (p.chance ?? filed)) continue;
    const path = server.storeFile(p.name(rec), p.make(rec), { shared: true });
    server.files.get(path).createdAt = at;
    documents.push({ path, type: p.type });
  }
  return documents;
}
