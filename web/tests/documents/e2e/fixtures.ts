// Small files the document tests attach: pictures drawn by the page itself and PDFs written here.
import type { Page } from "playwright-core";

/** A picture of the given size, encoded by the browser ("image/png" or "image/jpeg"). */
export async function pictureBytes(page: Page, width: number, height: number, type = "image/png", color = "#3366cc"): Promise<Buffer> {
  const b64 = await page.evaluate(
    ({ width, height, type, color }) => {
      const c = document.createElement("canvas");
      c.width = width;
      c.height = height;
      const ctx = c.getContext("2d")!;
      ctx.fillStyle = color;
      ctx.fillRect(0, 0, width, height);
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, Math.max(1, width / 4), Math.max(1, height / 4));
      return c.toDataURL(type, 0.9).split(",")[1];
    },
    { width, height, type, color },
  );
  return Buffer.from(b64, "base64");
}

/** A PDF of `pages` pages, each with its number written on it. */
export function pdfBytes(pages: number): Buffer {
  const objects: string[] = [];
  const kids: string[] = [];
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (let i = 0; i < pages; i++) {
    const pageObj = 4 + i * 2;
    const content = `BT /F1 48 Tf 100 600 Td (Page ${i + 1}) Tj ET`;
    objects[pageObj] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${pageObj + 1} 0 R >>`;
    objects[pageObj + 1] = `<< /Length ${content.length} >>\nstream\n${content}\nendstream`;
    kids.push(`${pageObj} 0 R`);
  }
  objects[2] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages} >>`;
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  for (let n = 1; n < objects.length; n++) {
    offsets[n] = out.length;
    out += `${n} 0 obj\n${objects[n]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let n = 1; n < objects.length; n++) out += `${String(offsets[n]).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}
