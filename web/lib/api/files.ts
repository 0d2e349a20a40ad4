// Uploads: HTTP multipart first, the WebSocket command as the fall-back.
import { getServerHttpBaseUrl } from '../ws-client';
import { send } from './send';

// One "file" field as a browser's form writes it, as one Blob of the form's own parts: WebKit
// handles a FormData's file once more on sending, and Chromium sends a Blob many times faster
// than the same bytes given as an array. A picked file goes in as itself, so the browser reads it
// from disk as it sends instead of from a copy in the page.
function multipartFile(fileName: string, data: Blob | Uint8Array): { body: Blob; contentType: string } {
  const random = crypto.getRandomValues(new Uint8Array(12));
  const boundary = `----VelkFormBoundary${Array.from(random, (b) => b.toString(16).padStart(2, '0')).join('')}`;
  // Browsers write '"', CR and LF of a file name as %22, %0D and %0A.
  const name = fileName.replace(/"/g, '%22').replace(/\r/g, '%0D').replace(/\n/g, '%0A');
  const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: application/octet-stream\r\n\r\n`;
  const body = new Blob([head, data as BlobPart, `\r\n--${boundary}--\r\n`]);
  return { body, contentType: `multipart/form-data; boundary=${boundary}` };
}

// The server refused the file itself (too large, a type it does not keep): sending it another
// way is refused the same, after carrying the whole file again.
const REFUSED_FILE = new Set([413, 415]);

class UploadRefusedError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

async function refusalText(res: Response): Promise<string> {
  let text = '';
  try {
    text = (await res.text()).trim();
  } catch {
    // the status says enough
  }
  return text !== '' ? text : res.status === 413 ? 'File too large' : 'File type not allowed';
}

// Posts the file (a picked file or its bytes) to "/api/upload"; any other failure there (no
// address, no answer, a status outside 2xx, an answer that is not JSON or holds no text
// filePath) sends it by "upload_file". A file the server refused (413, 415) fails as refused.
// `uploadKey` names this one file across attempts: an attempt whose answer was lost may have
// stored it, and the server answers a known key with the file it already holds.
export async function uploadFile(
  fileName: string,
  bytes: Blob | Uint8Array | ArrayLike<number>,
  { uploadKey }: { uploadKey?: string } = {},
): Promise<string> {
  const data = bytes instanceof Blob || bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  const base = getServerHttpBaseUrl();
  if (base !== null) {
    let refused: UploadRefusedError | null = null;
    try {
      const { body: form, contentType } = multipartFile(fileName, data);
      const query = uploadKey ? `?uploadKey=${encodeURIComponent(uploadKey)}` : '';
      const res = await fetch(`${base}/api/upload${query}`, { method: 'POST', headers: { 'Content-Type': contentType }, body: form });
      if (REFUSED_FILE.has(res.status)) refused = new UploadRefusedError(res.status, await refusalText(res));
      else if (res.ok) {
        const body = (await res.json()) as { filePath?: unknown } | null;
        if (body !== null && typeof body === 'object' && typeof body.filePath === 'string') return body.filePath;
      }
    } catch {
      // the fall-back below carries the file
    }
    if (refused) throw refused;
  }
  const fileData = data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : data;
  return send('upload_file', uploadKey ? { fileName, fileData: Array.from(fileData), uploadKey } : { fileName, fileData: Array.from(fileData) });
}
