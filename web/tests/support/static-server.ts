// Serves the static export the way the native layer resolves paths: one trailing "/" dropped,
// percent-decoded, "" is index.html, then path, path.html, path/index.html, else index.html.
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize } from "node:path";

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".txt": "text/plain",
  ".svg": "image/svg+xml",
  ".ico": "image/vnd.microsoft.icon",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".png": "image/png",
};

export function resolveExportPath(root: string, requestPath: string): string | null {
  let path = requestPath;
  if (path.endsWith("/")) path = path.slice(0, -1);
  try {
    path = decodeURIComponent(path);
  } catch {
    // keep it as sent
  }
  path = path === "" ? "index.html" : path.replace(/^\//, "");
  const isFile = (p: string) => {
    const full = normalize(join(root, p));
    return full.startsWith(root) && existsSync(full) && statSync(full).isFile() ? full : null;
  };
  return isFile(path) ?? isFile(`${path}.html`) ?? isFile(`${path}/index.html`) ?? isFile("index.html");
}

export async function serveExport(root: string): Promise<{ url: string; close: () => Promise<void> }> {
  const server: Server = createServer((req, res) => {
    const pathname = new URL(req.url ?? "/", "http://x").pathname;
    const file = resolveExportPath(root, pathname);
    if (!file) {
      res.writeHead(404).end(`asset not found: ${pathname}`);
      return;
    }
    const hashed = pathname.startsWith("/_next/static/");
    res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "text/html", ...(hashed ? { "cache-control": "public, max-age=31536000, immutable" } : {}) });
    res.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
