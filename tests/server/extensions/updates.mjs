// Updates: the published release per platform, `get_update_info`, the `update` field of "auth"
// results, the APP_UPDATE_AVAILABLE push, and the installers under /downloads/ with the ways a
// real server or network misbehaves (slow, chunked, wrong length, cut, redirects).
import crypto from 'node:crypto';

const VERSION = /^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$/;

// True when `candidate` is a later release than `current` (a release beats its pre-releases).
export function isNewer(candidate, current) {
  const a = VERSION.exec(String(candidate ?? '').trim());
  const b = VERSION.exec(String(current ?? '').trim());
  if (!a || !b) return false;
  for (let i = 1; i <= 3; i++) if (Number(a[i]) !== Number(b[i])) return Number(a[i]) > Number(b[i]);
  return !a[4] && !!b[4];
}

// A file of `size` bytes made of one pseudo-random 1 MiB block repeated, served without being
// held whole in memory.
function generatedFile(size, seed = 'velk') {
  const block = Buffer.alloc(Math.min(size, 1 << 20));
  let h = crypto.createHash('sha256').update(String(seed)).digest();
  for (let off = 0; off < block.length; off += 32) {
    h.copy(block, off);
    h = crypto.createHash('sha256').update(h).digest();
  }
  const pieces = function* () {
    for (let off = 0; off < size; off += block.length) yield block.subarray(0, Math.min(block.length, size - off));
  };
  const hash = crypto.createHash('sha256');
  for (const p of pieces()) hash.update(p);
  return { size, sha256: hash.digest('hex'), pieces };
}

function bufferFile(data) {
  return { size: data.length, sha256: crypto.createHash('sha256').update(data).digest('hex'), pieces: function* () { yield data; } };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function send(res, piece) {
  if (!res.write(piece)) await new Promise((r) => res.once('drain', r));
}

export default function updates(server) {
  server.downloads = new Map(); // name -> {size, sha256, pieces()}
  // Bodies held at their `holdAt` byte until the 'release-downloads' control.
  let held = [];
  server.downloadModes = new Map(); // name -> how it is served
  server.releases = new Map(); // platform -> {platform, version, file: {name, size, sha256}}

  // Answers a newer release of the asking platform, else that none is available.
  server.registerCommand('get_update_info', ({ params }) => {
    const platform = String(params.platform ?? '');
    const release = server.releases.get(platform);
    if (release && isNewer(release.version, params.currentVersion)) {
      return { update_available: true, latest_version: release.version, platform, file: release.file };
    }
    return { update_available: false, latest_version: release?.version ?? params.currentVersion ?? null, platform };
  });

  server.registerHttp('GET', '/downloads/', async (req, res, body, url) => {
    const name = decodeURIComponent(url.pathname.slice('/downloads/'.length));
    const mode = server.downloadModes.get(name) ?? {};
    const hop = Number(url.searchParams.get('hop') ?? mode.redirects ?? 0);
    if (mode.redirectTo) return res.writeHead(302, { Location: mode.redirectTo }).end();
    if (mode.loop) return res.writeHead(302, { Location: url.pathname }).end();
    if (hop > 0) return res.writeHead(302, { Location: `${url.pathname}?hop=${hop - 1}` }).end();
    if (mode.status) return res.writeHead(mode.status, { 'Content-Type': 'text/plain' }).end('refused');
    const file = server.downloads.get(name);
    if (!file) return res.writeHead(404, { 'Content-Type': 'application/json' }).end('{"error":"not found"}');

    const headers = { 'Content-Type': 'application/octet-stream' };
    if (!mode.chunked) headers['Content-Length'] = file.size + Number(mode.wrongLength ?? 0);
    res.writeHead(200, headers);
    const cutAt = mode.cutAt ?? Infinity;
    const holdAt = mode.holdAt ?? Infinity;
    let waited = false;
    const chunk = mode.throttleBps ? Math.max(1, Math.floor(mode.throttleBps / 20)) : Infinity;
    let sent = 0;
    for (const piece of file.pieces()) {
      for (let off = 0; off < piece.length; ) {
        if (!waited && sent >= holdAt) {
          waited = true;
          await new Promise((release) => held.push(release));
        }
        const n = Math.min(piece.length - off, chunk, cutAt - sent, waited ? Infinity : holdAt - sent);
        if (n <= 0) break;
        await send(res, piece.subarray(off, off + n));
        off += n;
        sent += n;
        if (mode.throttleBps) await sleep(50);
      }
      if (sent >= cutAt) break;
    }
    if (mode.extra) await send(res, Buffer.alloc(Number(mode.extra), 0x41));
    if (mode.neverEnd) return; // headers and body so far, then silence
    if (sent >= cutAt) return req.socket.destroy();
    res.end();
  });

  const publish = (b) => {
    const file = b.generate ? generatedFile(Number(b.generate), b.seed) : bufferFile(Buffer.from(b.base64 ?? '', 'base64'));
    server.downloads.set(b.name, file);
    return { name: b.name, size: file.size, sha256: file.sha256 };
  };

  // A file under /downloads/: `base64` bytes, or `generate` bytes of a repeated block.
  server.registerControl('download', (b) => publish(b));
  // How a name is served: {throttleBps, chunked, wrongLength, cutAt, holdAt, extra, neverEnd,
  // redirects, redirectTo, loop, status}; without `mode` the usual way.
  server.registerControl('download-mode', (b) => {
    if (b.mode) server.downloadModes.set(b.name, b.mode);
    else server.downloadModes.delete(b.name);
    return null;
  });
  // How many bodies wait at their `holdAt` byte; and letting them go on.
  server.registerControl('held-downloads', () => held.length);
  server.registerControl('release-downloads', () => {
    const n = held.length;
    for (const release of held.splice(0)) release();
    return n;
  });
  // `update` carried in "auth" results (null: none).
  server.registerControl('update', (b) => ((server.pendingUpdate = b.update ?? null), null));
  // Publishes a release: the file, the answer of get_update_info for its platform, the `update`
  // of "auth" results, and with `push` the APP_UPDATE_AVAILABLE push to every connection.
  server.registerControl('release', (b) => {
    const file = publish(b);
    const announcement = { platform: b.platform ?? 'linux', version: b.version, file };
    server.releases.set(announcement.platform, announcement);
    server.pendingUpdate = announcement;
    const pushed = b.push ? server.push('APP_UPDATE_AVAILABLE', announcement) : 0;
    return { ...announcement, pushed };
  });
  // An announcement as given, pushed to every connection (or `to` one).
  server.registerControl('announce-update', (b) => server.push('APP_UPDATE_AVAILABLE', b.update, { to: b.to }));

  // The demonstration offers a newer release whose "installer" only says what it is.
  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    const script = '#!/bin/sh\necho "VELK demonstration installer: nothing to install." >&2\n';
    const file = publish({ name: 'VELK-3.3.0-linux.run', base64: Buffer.from(script).toString('base64') });
    server.releases.set('linux', { platform: 'linux', version: '3.3.0', file });
  };
}
