// Uploads: HTTP multipart first, the WebSocket command as the fall-back.
import { getServerHttpBaseUrl } from '../ws-client';
import { send } from './send';

// Posts the file to "/api/upload"; any failure there (no address, no answer, a status outside
// 2xx, an answer that is not JSON or holds no text filePath) sends it by "upload_file".
export async function uploadFile(fileName: string, bytes: Uint8Array | ArrayLike<number>): Promise<string> {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  const base = getServerHttpBaseUrl();
  if (base !== null) {
    try {
      const form = new FormData();
      form.append('file', new Blob([data as BlobPart]), fileName);
      const res = await fetch(`${base}/api/upload`, { method: 'POST', body: form });
      if (res.ok) {
        const body = (await res.json()) as { filePath?: unknown } | null;
        if (body !== null && typeof body === 'object' && typeof body.filePath === 'string') return body.filePath;
      }
    } catch {
      // the fall-back below carries the file
    }
  }
  return send('upload_file', { fileName, fileData: Array.from(data) });
}
