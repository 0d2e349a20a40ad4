// The test server: speaks the bookkeeping server's protocol on one loopback port (WebSocket
// at "/ws", GET "/probe", POST "/api/upload", GET "/attachments/...") and lets tests steer it,
// in process through this class or over HTTP under "/__control/<name>" on a control port of its
// own. The control port is bound to loopback and answers no page of a browser: the port the
// pages use may be served to a whole network, and no web page may drive the server.
import crypto from 'node:crypto';
import http from 'node:http';
import path from 'node:path';
import { WebSocketServer } from 'ws';

import extensions from './extensions/index.mjs';
import { parseMultipart } from './multipart.mjs';
import { installProtocol } from './protocol.mjs';

import { CommandError } from './errors.mjs';

export { CommandError };

// What the store keeps: pictures, PDFs and the statement files, each at most UPLOAD_LIMIT bytes.
export const UPLOAD_LIMIT = 50 * 1024 * 1024;
const MIME_TYPES = {
  jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', gif: 'image/gif', webp: 'image/webp', bmp: 'image/bmp',
  pdf: 'application/pdf', csv: 'text/csv', txt: 'text/plain',
  xls: 'application/vnd.ms-excel', xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
};
const UPLOAD_TYPES = new Set(Object.keys(MIME_TYPES));
export const mimeTypeOf = (ext) => MIME_TYPES[String(ext).replace(/^\./, '').toLowerCase()] ?? 'application/octet-stream';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Access levels of commands: "open" needs nothing but "auth", "user" a signed-in user,
// "admin" a signed-in user whose role is "ADMIN".
export { ACCESS } from './errors.mjs';
import { ACCESS } from './errors.mjs';

export class TestServer {
  // controlPort: null for steering in process only, else the loopback port (0 = pick) of the
  // HTTP control interface.
  constructor({ host = '127.0.0.1', port = 0, controlPort = null, seed = false, log = false } = {}) {
    this.host = host;
    this.wantedPort = port;
    this.wantedControlPort = controlPort;
    this.seedData = seed;
    this.log = log ? (...a) => console.error('[test-server]', ...a) : () => {};
    this.commands = new Map(); // name -> {handler, access}
    this.controls = new Map(); // name -> fn(body) => JSON value
    this.httpRoutes = []; // {method, prefix, handler(req, res, body, url)}
    this.conns = new Map(); // id -> connection record
    this.nextConnId = 1;
    this.accepting = true;
    this.enforceAccess = true;
    this.upgradeMode = 'accept'; // accept | refuse | hang
    this.hungSockets = new Set();
    this.resetSteering();
    this.installControls();
    this.installHttp();
    installProtocol(this);
  }

  // ---- registry -----------------------------------------------------------------------

  registerCommand(name, handler, { access = ACCESS.USER } = {}) {
    this.commands.set(name, { handler, access });
  }

  registerControl(name, fn) {
    this.controls.set(name, fn);
  }

  registerHttp(method, prefix, handler) {
    this.httpRoutes.push({ method, prefix, handler });
  }

  // Runs a control by name, as the HTTP interface does.
  async control(name, body = {}) {
    const fn = this.controls.get(name);
    if (!fn) throw new Error(`unknown control ${name}`);
    return fn(body ?? {});
  }

  // ---- steering -------------------------------------------------------------------------

  resetSteering() {
    this.scripts = new Map(); // command -> [{reply, times}]
    this.receivedLog = [];
    this.waiters = new Set();
    this.probeMode = null; // null: normal; {status, body} | {hang: true} | {destroy: true}
    this.httpLog = []; // {method, path}
    this.uploadMode = null; // null: normal; {status, body, hang}
    this.delays = new Map(); // command -> ms before every reply, until cleared
    this.deaf = { users: new Set(), conns: new Set() }; // whose pushes are lost (losePushes)
  }

  // Scripts the next `times` replies (default: every reply until cleared) of a command.
  // reply: {result} | {error: {code, message, data} | text} | {status, error} | {noReply: true}
  //   | {raw: text} | {frame: value} ("$ID" in either is the request's id) | {close: code}
  //   | {fn: (ctx) => result} (in process only); any of them may carry delayMs, and closeAfter:
  //   code (a close frame) or terminateAfter: true (no close frame) to end the connection right
  //   after the reply; with neither reply given, the usual reply goes first. swallow: true runs
  //   the command as usual but sends no reply (with terminateAfter: applied, then dropped).
  script(command, reply, { times = Infinity } = {}) {
    if (!this.scripts.has(command)) this.scripts.set(command, []);
    this.scripts.get(command).push({ reply, times });
  }

  clearScripts(command) {
    if (command) this.scripts.delete(command);
    else this.scripts.clear();
  }

  takeScript(command) {
    const list = this.scripts.get(command);
    if (!list || list.length === 0) return null;
    const entry = list[0];
    entry.times -= 1;
    if (entry.times <= 0) list.shift();
    return entry.reply;
  }

  received({ command, conn } = {}) {
    return this.receivedLog.filter(
      (r) => (command === undefined || r.command === command) && (conn === undefined || r.conn === conn),
    );
  }

  // Resolves with the matching requests once `count` of them have arrived.
  waitForCommand(command, { count = 1, timeoutMs = 5000 } = {}) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const got = this.received({ command });
        if (got.length >= count) {
          this.waiters.delete(check);
          clearTimeout(timer);
          resolve(got);
          return true;
        }
        return false;
      };
      const timer = setTimeout(() => {
        this.waiters.delete(check);
        reject(new Error(`no ${count}x ${command} within ${timeoutMs}ms`));
      }, timeoutMs);
      if (!check()) this.waiters.add(check);
    });
  }

  // Sends a push to every connection, or only to `to`, or to all but `except`.
  push(event, data, { to, except } = {}) {
    const frame = data === undefined ? { event } : { event, data };
    return this.sendRaw(JSON.stringify(frame), { to, except });
  }

  sendRaw(text, { to, except, binary = false } = {}) {
    let n = 0;
    for (const c of this.conns.values()) {
      if (to !== undefined && c.id !== to) continue;
      if (except !== undefined && c.id === except) continue;
      if (c.ws.readyState !== 1 || this.isDeaf(c)) continue;
      c.ws.send(binary ? Buffer.from(text) : text);
      n += 1;
    }
    return n;
  }

  // Pushes to a user's connections (by name, those signed in later too) or to one connection are
  // lost on the way while `lose` holds: a window that stops hearing the server, replies still
  // coming. `lose: false` lets them through again.
  losePushes({ user, conn, lose = true } = {}) {
    if (user === undefined && conn === undefined) throw new Error('losePushes needs a user or a conn');
    const [set, key] = user !== undefined ? [this.deaf.users, String(user)] : [this.deaf.conns, Number(conn)];
    if (lose) set.add(key);
    else set.delete(key);
  }

  isDeaf(c) {
    return this.deaf.conns.has(c.id) || (c.user != null && this.deaf.users.has(c.user.name));
  }

  // Ends connections: a close frame with `code`, or at once without one (`terminate`).
  drop({ conn, code = 1001, reason = '', terminate = false } = {}) {
    let n = 0;
    for (const c of [...this.conns.values()]) {
      if (conn !== undefined && c.id !== conn) continue;
      if (terminate) c.ws.terminate();
      else c.ws.close(code, reason);
      n += 1;
    }
    return n;
  }

  // Stops or resumes listening on the port (a stopped port refuses connections).
  async setAccepting(on) {
    if (on === this.accepting) return;
    this.accepting = on;
    if (!on) {
      await new Promise((r) => {
        this.httpServer.close();
        r();
      });
    } else {
      await this.listen(this.httpServer, this.port);
    }
  }

  connections() {
    return [...this.conns.values()].map((c) => ({
      id: c.id,
      authed: c.authed,
      user: c.user ? c.user.name : null,
      appVersion: c.appVersion ?? null,
      platform: c.platform ?? null,
    }));
  }

  // ---- life ---------------------------------------------------------------------------

  listen(server, port, host = this.host) {
    return new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(port, host, () => {
        server.off('error', reject);
        resolve(server.address().port);
      });
    });
  }

  async start() {
    this.httpServer = http.createServer((req, res) => this.onHttp(req, res));
    this.httpServer.on('upgrade', (req, socket, head) => this.onUpgrade(req, socket, head));
    this.wss = new WebSocketServer({ noServer: true, maxPayload: 512 * 1024 * 1024 });
    this.wss.on('connection', (ws) => this.onConnection(ws));
    this.port = await this.listen(this.httpServer, this.wantedPort);
    if (this.wantedControlPort !== null) {
      this.controlServer = http.createServer((req, res) => this.onControlHttp(req, res));
      this.controlPort = await this.listen(this.controlServer, this.wantedControlPort, '127.0.0.1');
    }
    await this.loadExtensions();
    if (this.seedData) this.seed();
    return this;
  }

  get url() {
    return `http://${this.host}:${this.port}`;
  }

  get wsUrl() {
    return `ws://${this.host}:${this.port}/ws`;
  }

  async close() {
    for (const s of this.hungSockets) s.destroy();
    for (const c of this.conns.values()) c.ws.terminate();
    this.wss?.close();
    this.httpServer?.closeAllConnections?.();
    await new Promise((r) => (this.accepting ? this.httpServer.close(() => r()) : r()));
    if (this.controlServer) {
      this.controlServer.closeAllConnections?.();
      await new Promise((r) => this.controlServer.close(() => r()));
    }
  }

  // Each extension listed in extensions/index.mjs adds commands, controls or HTTP routes.
  async loadExtensions() {
    for (const extend of extensions) await extend(this);
  }

  // ---- WebSocket ----------------------------------------------------------------------

  onUpgrade(req, socket, head) {
    const { pathname } = new URL(req.url, 'http://x');
    if (pathname !== '/ws' || this.upgradeMode === 'refuse') {
      socket.end('HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    if (this.upgradeMode === 'hang') {
      this.hungSockets.add(socket);
      socket.on('close', () => this.hungSockets.delete(socket));
      socket.on('error', () => {});
      return;
    }
    this.wss.handleUpgrade(req, socket, head, (ws) => this.wss.emit('connection', ws, req));
  }

  onConnection(ws) {
    const conn = { id: this.nextConnId++, ws, authed: false, user: null };
    this.conns.set(conn.id, conn);
    this.log('connection', conn.id);
    ws.on('message', (data, isBinary) => this.onFrame(conn, data, isBinary));
    ws.on('close', () => this.conns.delete(conn.id));
    ws.on('error', () => {});
  }

  reply(conn, frame) {
    if (conn.ws.readyState === 1) conn.ws.send(JSON.stringify(frame));
  }

  async onFrame(conn, data, isBinary) {
    if (isBinary) return;
    let msg;
    try {
      msg = JSON.parse(data.toString('utf8'));
    } catch {
      return;
    }
    if (!msg || typeof msg !== 'object') return;
    const { id, command } = msg;
    const params = msg.params && typeof msg.params === 'object' ? msg.params : {};
    this.receivedLog.push({ conn: conn.id, id, command, params, raw: data.toString('utf8'), at: Date.now() });
    for (const w of [...this.waiters]) w();
    if (typeof command !== 'string') return;

    const answer = (result) => this.reply(conn, { id, status: 'success', result: result ?? null });
    const fail = (err) =>
      this.reply(conn, {
        id,
        status: 'error',
        error: { code: err.code ?? -32000, message: err.message ?? String(err), ...(err.data !== undefined ? { data: err.data } : {}) },
      });

    const entry = this.commands.get(command);
    const access = entry?.access ?? ACCESS.USER;
    if (this.enforceAccess && command !== 'auth') {
      if (!conn.authed) return fail(new CommandError('Not authenticated', 401));
      if (access !== ACCESS.OPEN && !conn.user) return fail(new CommandError('Not signed in', 401));
      if (access === ACCESS.ADMIN && conn.user.role !== 'ADMIN') return fail(new CommandError('Admin access required', 403));
    }

    const ctx = { server: this, conn, id, command, params };
    const scripted = this.takeScript(command);
    try {
      const delay = this.delays.get(command);
      if (delay) await sleep(delay);
      if (scripted?.delayMs) await sleep(scripted.delayMs);
      if (scripted?.swallow) {
        // The change happens, the answer is lost: what a drop between the two looks like.
        if (entry) await Promise.resolve().then(() => entry.handler(ctx)).catch(() => {});
      } else if (!scripted || !(await this.sendScripted(conn, id, scripted, ctx, answer, fail))) {
        if (!entry) answer(null); // catalogue commands without a handler: null unless scripted
        else answer(await entry.handler(ctx));
      }
    } catch (err) {
      fail(err);
    }
    // The reply is on its way; the connection ends right behind it.
    if (scripted?.terminateAfter) conn.ws.terminate();
    else if (scripted?.closeAfter !== undefined) conn.ws.close(scripted.closeAfter);
  }

  // Sends a scripted reply; false when the script names none (only delayMs, closeAfter, terminateAfter).
  async sendScripted(conn, id, scripted, ctx, answer, fail) {
    if (scripted.noReply) return true;
    if (scripted.close !== undefined) return conn.ws.close(scripted.close), true;
    if (scripted.raw !== undefined) return conn.ws.send(String(scripted.raw).replaceAll('$ID', id)), true;
    if (scripted.frame !== undefined) {
      return conn.ws.send(JSON.stringify(scripted.frame).replaceAll('"$ID"', JSON.stringify(id))), true;
    }
    if (scripted.status !== undefined) {
      this.reply(conn, { id, status: scripted.status, ...(scripted.error !== undefined ? { error: scripted.error } : {}) });
      return true;
    }
    if (scripted.error !== undefined) {
      const e = typeof scripted.error === 'string' ? { message: scripted.error } : scripted.error;
      return fail(new CommandError(e.message, e.code, e.data)), true;
    }
    if ('result' in scripted) return answer(scripted.result), true;
    if (scripted.fn) return answer(await scripted.fn(ctx)), true;
    return false;
  }

  // ---- HTTP ---------------------------------------------------------------------------

  async onHttp(req, res) {
    const url = new URL(req.url, 'http://x');
    this.httpLog.push({ method: req.method, path: url.pathname });
    // A body is read only up to what an upload may hold: a longer one is refused while it
    // streams (at once when its stated length says so), and the rest is read and dropped.
    // The connection stays open meanwhile: closing it with the body still coming resets it,
    // and the sender's next write fails before it has read the refusal.
    const limit = this.uploadLimit + BODY_SLACK;
    const stated = Number(req.headers['content-length']);
    const body = Number.isFinite(stated) && stated > limit ? (drain(req), null) : await readBody(req, limit);
    if (body === null) {
      res.setHeader('Access-Control-Allow-Origin', '*');
      const text = `File too large: the request is over ${limit} bytes; the limit is ${this.uploadLimit} bytes`;
      res.writeHead(413, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
      return res.end(text);
    }
    // The pages of the program come from their own origin.
    res.setHeader('Access-Control-Allow-Origin', '*');
    if (req.method === 'OPTIONS') {
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, OPTIONS');
      res.setHeader('Access-Control-Allow-Headers', '*');
      return res.end();
    }
    try {
      // The longest matching prefix wins, so "/api/upload/<id>" is not taken by "/api/upload".
      let route = null;
      for (const r of this.httpRoutes) {
        if (r.method !== req.method || !url.pathname.startsWith(r.prefix)) continue;
        if (route === null || r.prefix.length > route.prefix.length) route = r;
      }
      if (route) return await route.handler(req, res, body, url);
      return sendJson(res, 404, { error: 'not found' });
    } catch (err) {
      return sendJson(res, 500, { error: String(err?.message ?? err) });
    }
  }

  // POST /__control/<name> with a JSON body. A browser marks every POST with an Origin, and a
  // page reaching us through a name of its own (DNS rebinding) sends that name as Host: both are
  // turned away, and no CORS header lets a page read an answer.
  async onControlHttp(req, res) {
    const url = new URL(req.url, 'http://x');
    const body = await readBody(req, Infinity);
    if (req.headers.origin !== undefined || !LOOPBACK_HOST.test(req.headers.host ?? '')) {
      return sendJson(res, 403, { error: 'forbidden' });
    }
    if (!url.pathname.startsWith('/__control/')) return sendJson(res, 404, { error: 'not found' });
    if (req.method !== 'POST') return sendJson(res, 405, { error: 'POST only' });
    try {
      const name = url.pathname.slice('/__control/'.length);
      let args = Object.fromEntries(url.searchParams);
      if (body.length) args = { ...args, ...JSON.parse(body.toString('utf8')) };
      const out = await this.control(name, args);
      return sendJson(res, 200, out ?? null);
    } catch (err) {
      return sendJson(res, 500, { error: String(err?.message ?? err) });
    }
  }

  installHttp() {
    this.files = new Map(); // stored name -> {data, originalName, mimeType, size, createdAt}
    this.uploadKeys = new Map(); // upload key -> stored name
    this.uploadLimit = UPLOAD_LIMIT;

    this.registerHttp('GET', '/probe', async (req, res) => {
      const mode = this.probeMode;
      if (mode?.hang) return; // never answers; the client's stack gives up
      if (mode?.destroy) return req.socket.destroy();
      if (mode) return sendText(res, mode.status ?? 200, mode.body ?? '');
      return sendJson(res, 200, { ws_url: `ws://${req.headers.host}/ws` });
    });

    this.registerHttp('POST', '/api/upload', async (req, res, body, url) => {
      const mode = this.uploadMode;
      if (mode?.hang) return;
      if (mode?.destroy) return req.socket.destroy();
      if (mode && !mode.lose) return sendText(res, mode.status ?? 200, mode.body ?? '');
      const parts = parseMultipart(body, req.headers['content-type']);
      const file = parts?.find((p) => p.name === 'file' && p.filename !== null);
      if (!file) return sendJson(res, 400, { error: 'multipart field "file" required' });
      const refusal = this.uploadRefusal(file.filename, file.data);
      if (refusal) return sendPlain(res, refusal.status, refusal.message);
      const filePath = this.storeFile(file.filename, file.data, { key: url.searchParams.get('uploadKey') });
      // Stored, and the answer never leaves: what a connection lost on the way back looks like.
      if (mode?.lose) return req.socket.destroy();
      return sendJson(res, 200, { filePath });
    });

    this.registerHttp('GET', '/attachments/', async (req, res, body, url) => {
      const name = decodeURIComponent(url.pathname.slice('/attachments/'.length));
      // Only names the store made are served: nothing outside it can be named.
      const f = this.files.get(name);
      if (!f) return sendJson(res, 404, { error: 'not found' });
      res.writeHead(200, {
        'Content-Type': f.mimeType,
        'Content-Length': f.data.length,
        'X-Content-Type-Options': 'nosniff',
        'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'",
      });
      return res.end(f.data);
    });
  }

  // Stores bytes under a name the server makes; only a short extension of the given name survives.
  // The given name is kept as it came, as `originalName`. An upload key names one upload: the
  // same key sent again (its first answer lost) answers the file stored the first time.
  // `shared` bytes are kept as they are, not copied: the seed's papers, drawn once per process.
  storeFile(originalName, data, { key = null, shared = false } = {}) {
    const keyed = typeof key === 'string' && UPLOAD_KEY.test(key) ? key : null;
    const known = keyed === null ? undefined : this.uploadKeys.get(keyed);
    if (known !== undefined && this.files.has(known)) return known;
    const ext = /\.[A-Za-z0-9]{1,8}$/.exec(String(originalName ?? ''))?.[0]?.toLowerCase() ?? '';
    const name = `${crypto.randomUUID()}${ext}`;
    const bytes = shared && Buffer.isBuffer(data) ? data : Buffer.from(data);
    this.files.set(name, { data: bytes, originalName, mimeType: mimeTypeOf(ext), size: bytes.length, createdAt: new Date().toISOString() });
    if (keyed !== null) this.uploadKeys.set(keyed, name);
    return name;
  }

  // Why an upload is refused ({status, message}), or null: over the size limit, or of a type
  // the store does not keep.
  uploadRefusal(originalName, data) {
    if (data.length > this.uploadLimit) {
      return { status: 413, message: `File too large: ${data.length} bytes; the limit is ${this.uploadLimit} bytes` };
    }
    const ext = /\.([A-Za-z0-9]{1,8})$/.exec(String(originalName ?? ''))?.[1]?.toLowerCase() ?? '';
    if (!UPLOAD_TYPES.has(ext)) return { status: 415, message: `File type not allowed: ${ext ? `.${ext}` : 'no extension'}` };
    return null;
  }

  // ---- controls -----------------------------------------------------------------------

  installControls() {
    const c = (n, f) => this.registerControl(n, f);
    c('script', (b) => {
      this.script(b.command, b.reply ?? {}, { times: b.times ?? Infinity });
      return null;
    });
    c('clear-scripts', (b) => (this.clearScripts(b.command), null));
    // Every later reply of a command waits ms (0 or none: no longer), scripts or not.
    c('delay', (b) => {
      const ms = Number(b.ms ?? 0);
      if (ms > 0) this.delays.set(b.command, ms);
      else this.delays.delete(b.command);
      return null;
    });
    c('received', (b) => this.received({ command: b.command, conn: b.conn !== undefined ? Number(b.conn) : undefined }));
    c('clear-received', () => ((this.receivedLog = []), null));
    c('wait-command', (b) => this.waitForCommand(b.command, { count: Number(b.count ?? 1), timeoutMs: Number(b.timeoutMs ?? 5000) }));
    c('push', (b) => this.push(b.event, b.data, { to: b.to, except: b.except }));
    c('raw', (b) => this.sendRaw(b.text, { to: b.to, except: b.except, binary: !!b.binary }));
    c('lose-pushes', (b) => (this.losePushes({ user: b.user, conn: b.conn, lose: b.lose !== false && b.lose !== 'false' }), null));
    c('drop', (b) => this.drop({ conn: b.conn, code: b.code, reason: b.reason, terminate: !!b.terminate }));
    c('accepting', async (b) => (await this.setAccepting(b.on !== false && b.on !== 'false'), null));
    c('upgrade', (b) => ((this.upgradeMode = b.mode ?? 'accept'), null));
    c('probe', (b) => ((this.probeMode = b.normal ? null : b), null));
    c('upload', (b) => ((this.uploadMode = b.normal ? null : b), null));
    c('access', (b) => ((this.enforceAccess = b.enforce !== false), null));
    c('connections', () => this.connections());
    c('http-log', () => this.httpLog);
    c('files', () => [...this.files.entries()].map(([name, f]) => ({ name, originalName: f.originalName, size: f.data.length, mimeType: f.mimeType })));
    c('upload-limit', (b) => ((this.uploadLimit = b.bytes ?? UPLOAD_LIMIT), null));
    c('user', (b) => this.addUser(b));
    c('reset', () => {
      this.resetSteering();
      this.upgradeMode = 'accept';
      this.enforceAccess = true;
      this.auditShape = 'full';
      this.laterChangeRefusal = true;
      return null;
    });
  }
}

// What a client may give as an upload key: a random id of its own making.
const UPLOAD_KEY = /^[A-Za-z0-9-]{8,128}$/;

const LOOPBACK_HOST = /^(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/i;

// What a request body may hold beyond an upload's file: the form's boundaries and part headers.
const BODY_SLACK = 64 * 1024;

// The body, or null as soon as it grows past `limit` bytes; the rest is then read and dropped.
function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let over = false;
    req.on('data', (c) => {
      if (over) return;
      size += c.length;
      if (size > limit) {
        over = true;
        chunks.length = 0;
        resolve(null);
      } else chunks.push(c);
    });
    req.on('end', () => over || resolve(Buffer.concat(chunks)));
    req.on('error', (err) => (over ? undefined : reject(err)));
  });
}

function drain(req) {
  req.on('error', () => {});
  req.resume();
}

function sendJson(res, status, value) {
  const text = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

function sendPlain(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

function sendText(res, status, text) {
  const body = typeof text === 'string' ? text : JSON.stringify(text);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

export async function startTestServer(opts) {
  return new TestServer(opts).start();
}
