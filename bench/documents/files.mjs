// The benchmark's files: a PDF of many pages drawn from text, and bytes of a given size.

// A PDF of n pages, each with some text and a few lines to draw.
export function pdfBytes(pages) {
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

/** `size` bytes with one in every 4 KiB set; the page makes the same ones for its upload. */
export function bulkBytes(size) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i += 4096) bytes[i] = i & 0xff;
  return bytes;
}
