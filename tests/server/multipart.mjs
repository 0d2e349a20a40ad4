// A small multipart/form-data reader: enough for the one-file uploads the client sends.

export function boundaryOf(contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  return m ? (m[1] || m[2]).trim() : null;
}

// Answers [{name, filename, headers, data}] or null when the body is not multipart.
export function parseMultipart(body, contentType) {
  const boundary = boundaryOf(contentType);
  if (!boundary) return null;
  const delim = Buffer.from(`--${boundary}`);
  const parts = [];
  let pos = body.indexOf(delim);
  if (pos < 0) return null;
  for (;;) {
    pos += delim.length;
    if (body.slice(pos, pos + 2).toString() === '--') break;
    if (body.slice(pos, pos + 2).toString() === '\r\n') pos += 2;
    const headEnd = body.indexOf('\r\n\r\n', pos);
    if (headEnd < 0) return null;
    const headers = {};
    for (const line of body.slice(pos, headEnd).toString('utf8').split('\r\n')) {
      const i = line.indexOf(':');
      if (i > 0) headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
    }
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delim]), headEnd + 4);
    if (next < 0) return null;
    const disp = headers['content-disposition'] || '';
    const name = /\bname="([^"]*)"/i.exec(disp)?.[1] ?? null;
    // Browsers write '"', CR and LF of a file name as %22, %0D and %0A.
    const rawName = /\bfilename="([^"]*)"/i.exec(disp)?.[1] ?? null;
    const filename = rawName === null ? null : rawName.replace(/%22|%0D|%0A/gi, (m) => decodeURIComponent(m));
    parts.push({ name, filename, headers, data: body.slice(headEnd + 4, next) });
    pos = next + 2;
  }
  return parts;
}
