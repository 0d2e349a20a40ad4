// Documents of records: uploads kept in the server's store (server.mjs), attaching and detaching
// them, replacing one with an undo, their metadata and recent list, and phone upload sessions
// with the public phone page served from the web export.
import crypto from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { CommandError } from '../errors.mjs';
import { parseMultipart } from '../multipart.mjs';
import { fieldDiff } from '../records/audit.mjs';
import { KINDS, kindOf } from '../records/kinds.mjs';
import { mimeTypeOf } from '../server.mjs';

// web/out beside this checkout; a runner that serves modules from elsewhere (a browser-like
// test environment) has no file address here, and then the working folder tells.
function defaultExportDir() {
  try {
    return fileURLToPath(new URL('../../../web/out/', import.meta.url));
  } catch {
    const cwd = process.cwd();
    return path.basename(cwd) === 'web' ? path.join(cwd, 'out') : path.join(cwd, 'web/out');
  }
}
export const SESSION_LIFE_MS = 15 * 60 * 1000;

const refsOf = (documents) =>
  Array.isArray(documents)
    ? documents.map((d) => (typeof d === 'string' ? { path: d, type: 'GENERIC' } : d)).filter((d) => d && typeof d.path === 'string')
    : [];

function sendPlain(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

function sendJson(res, status, value) {
  const text = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

const STATIC_TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.png': 'image/png', '.ico': 'image/x-icon', '.txt': 'text/plain',
};

export default function documents(server) {
  server.exportDir = process.env.VELK_WEB_OUT ?? defaultExportDir();
  server.sessionLifeMs = SESSION_LIFE_MS;
  // path -> batch id of the upload that first attached it: attaching again keeps it.
  const batches = new Map();
  // id -> {id, mainType, subType, recordId, status, expiresAt, files: [{id, filePath}], closed}
  const sessions = new Map();
  server.uploadSessions = sessions;
  let nextFileId = 1;
  let phoneUploadMode = null;

  const cmd = (name, handler) => server.registerCommand(name, handler);
  const store = () => server.recordStore;
  const audit = () => server.recordAudit;

  const recordOf = (entityType, id) => {
    const k = kindOf(String(entityType ?? '').toUpperCase());
    const rec = store().get(k, id);
    if (!rec) throw new CommandError('Record not found', 404);
    return { k, rec };
  };
  const needStored = (filePath) => {
    if (typeof filePath !== 'string' || !server.files.has(filePath)) throw new CommandError(`File not found: ${filePath}`, 404);
  };
  // A new documents list for the record, logged as a change undo can take back, and announced.
  const setDocuments = (ctx, k, rec, documents, batchId = null) => {
    const { old, rec: next } = store().patch(k, rec.id, { documents });
    audit().record(ctx.conn.user, k, 'UPDATE', next, { diff: fieldDiff(old, next), snapshot: next, batchId });
    audit().announce(ctx, k, 'update', { data: next, id: next.id });
    return next;
  };
  const withPath = (rec, filePath, docType) => {
    const refs = refsOf(rec.documents);
    return refs.some((r) => r.path === filePath) ? null : [...refs, { path: filePath, type: docType || 'GENERIC' }];
  };

  cmd('upload_file', ({ params }) => {
    if (!Array.isArray(params.fileData)) throw new CommandError('fileData must be a list of bytes', 400);
    const data = Uint8Array.from(params.fileData);
    const refusal = server.uploadRefusal(params.fileName, data);
    if (refusal) throw new CommandError(refusal.message, refusal.status);
    return server.storeFile(params.fileName, data, { key: params.uploadKey });
  });

  // Attaching a path the record has is no change: the first batch id stays.
  cmd('attach_document_to_record', (ctx) => {
    const { entityType, id, filePath, documentType, batchId } = ctx.params;
    const { k, rec } = recordOf(entityType, id);
    needStored(filePath);
    const next = withPath(rec, filePath, documentType);
    if (next) {
      if (!batches.has(filePath)) batches.set(filePath, batchId ?? null);
      setDocuments(ctx, k, rec, next, batchId ?? null);
    }
    return { filePath, documentType: documentType ?? 'GENERIC', batchId: batches.get(filePath) ?? null };
  });

  cmd('delete_attachment', (ctx) => {
    const { entityType, id, filePath, batchId } = ctx.params;
    const { k, rec } = recordOf(entityType, id);
    const before = refsOf(rec.documents);
    if (!before.some((r) => r.path === filePath)) throw new CommandError(`Document not attached: ${filePath}`, 404);
    setDocuments(ctx, k, rec, before.filter((r) => r.path !== filePath), batchId ?? null);
    return null;
  });

  cmd('replace_document', (ctx) => {
    const { entityType, id, oldFilePath, newFilePath, documentType, batchId } = ctx.params;
    const { k, rec } = recordOf(entityType, id);
    needStored(newFilePath);
    const before = refsOf(rec.documents);
    const at = before.findIndex((r) => r.path === oldFilePath);
    if (at < 0) throw new CommandError(`Document not attached: ${oldFilePath}`, 404);
    const next = before.slice();
    next[at] = { path: newFilePath, type: documentType || before[at].type };
    setDocuments(ctx, k, rec, next, batchId ?? null);
    return { oldFilePath, newFilePath };
  });

  // The record's documents as it holds them now.
  cmd('get_record_documents', ({ params }) => refsOf(recordOf(params.entityType, params.entityId).rec.documents));

  cmd('get_documents_by_paths', ({ params }) =>
    (Array.isArray(params.paths) ? params.paths : [])
      .filter((p) => server.files.has(p))
      .map((p) => ({ path: p, originalName: server.files.get(p).originalName, mimeType: server.files.get(p).mimeType })),
  );

  // Documents on records of a kind (or of every kind), newest file first.
  cmd('get_recent_documents', ({ params }) => {
    const kinds = params.entityType ? [kindOf(String(params.entityType).toUpperCase())] : Object.values(KINDS);
    const limit = Number.isInteger(params.limit) && params.limit > 0 ? params.limit : 50;
    const seen = new Set();
    const found = [];
    for (const k of kinds) {
      for (const rec of store().list(k)) {
        for (const ref of refsOf(rec.documents)) {
          const f = server.files.get(ref.path);
          if (!f || seen.has(ref.path)) continue;
          seen.add(ref.path);
          found.push({ filePath: ref.path, docType: ref.type, originalName: f.originalName, mimeType: f.mimeType, fileSize: f.size, entityId: rec.id, at: f.createdAt });
        }
      }
    }
    return found
      .sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0))
      .slice(0, limit)
      .map(({ at, ...d }, i) => ({ id: i + 1, ...d }));
  });

  // ---- phone upload sessions ----------------------------------------------------------

  const sessionState = (s) => {
    if (s.closed) return 'closed';
    if (Date.now() > Date.parse(s.expiresAt)) return 'expired';
    return 'open';
  };
  const needSession = (sessionId) => {
    const s = sessions.get(String(sessionId));
    if (!s) throw new CommandError('Session not found', 404);
    return s;
  };

  cmd('create_mobile_upload_session', ({ params }) => {
    const id = crypto.randomBytes(16).toString('hex');
    const s = {
      id,
      mainType: params.mainType,
      subType: params.subType ?? null,
      recordId: params.recordId ?? null,
      status: 'PENDING',
      expiresAt: new Date(Date.now() + server.sessionLifeMs).toISOString(),
      files: [],
      keys: new Map(), // file id -> upload key of the phone's page
      closed: false,
    };
    sessions.set(id, s);
    return { id, status: s.status };
  });
  cmd('get_mobile_upload_session', ({ params }) => {
    const { files, keys, closed, ...rest } = needSession(params.sessionId);
    return rest;
  });
  cmd('get_mobile_upload_files', ({ params }) => needSession(params.sessionId).files.map((f) => ({ ...f })));
  // A page is deleted only within the session named with it: a file id alone reaches no one's page.
  cmd('delete_mobile_upload_file', ({ params }) => {
    const s = needSession(params.sessionId);
    const at = s.files.findIndex((f) => String(f.id) === String(params.fileId));
    if (at < 0) throw new CommandError('File not found in this session', 404);
    if (s.closed) throw new CommandError('Session is closed', 410);
    s.files.splice(at, 1);
    if (s.files.length === 0) s.status = 'PENDING';
    return null;
  });
  cmd('cancel_mobile_upload_session', ({ params }) => {
    const s = needSession(params.sessionId);
    s.closed = true;
    s.status = 'CANCELLED';
    return null;
  });
  // The names go to the stored files as their original names; a saved record gets them attached.
  cmd('complete_mobile_upload', (ctx) => {
    const s = needSession(ctx.params.sessionId);
    if (sessionState(s) !== 'open') throw new CommandError(s.closed ? 'Session is closed' : 'Session expired', 410);
    const names = Array.isArray(ctx.params.fileNames) ? ctx.params.fileNames : [];
    s.files.forEach((f, i) => {
      const stored = server.files.get(f.filePath);
      if (stored && typeof names[i] === 'string' && names[i] !== '') stored.originalName = names[i];
    });
    if (s.recordId !== null && s.recordId !== undefined) {
      const { k, rec } = recordOf(s.mainType, s.recordId);
      let docs = refsOf(rec.documents);
      for (const f of s.files) docs = withPath({ documents: docs }, f.filePath, s.subType) ?? docs;
      setDocuments(ctx, k, rec, docs);
    }
    s.closed = true;
    s.status = 'COMPLETED';
    return { attached: s.files.length };
  });

  // How the phone's upload answers: {lose: true} stores the page and ends the connection
  // without an answer, {destroy: true} ends it before anything is stored; {normal: true} as usual.
  server.registerControl('phone-upload', (b) => ((phoneUploadMode = b.normal ? null : b), null));

  server.registerControl('expire-session', (b) => {
    const s = sessions.get(String(b.id));
    if (s) s.expiresAt = new Date(Date.now() - 1000).toISOString();
    return null;
  });
  server.registerControl('upload-sessions', () => [...sessions.values()].map(({ keys, ...s }) => s));

  // GET /api/session/<id>: what the phone page shows; 404 unknown, 410 expired or closed.
  server.registerHttp('GET', '/api/session/', async (req, res, body, url) => {
    const s = sessions.get(decodeURIComponent(url.pathname.slice('/api/session/'.length)));
    if (!s) return sendPlain(res, 404, 'Session not found');
    // A completed session still answers, so the phone shows that its pages arrived.
    const state = sessionState(s);
    if (state !== 'open' && s.status !== 'COMPLETED') return sendPlain(res, 410, state === 'closed' ? 'Session closed' : 'Session expired');
    return sendJson(res, 200, { id: s.id, mainType: s.mainType, subType: s.subType, status: s.status, expiresAt: s.expiresAt });
  });

  // POST /api/upload/<id>[?fileId=]: a page from the phone, or a new picture for one of its pages.
  server.registerHttp('POST', '/api/upload/', async (req, res, body, url) => {
    if (phoneUploadMode?.destroy) return req.socket.destroy();
    const s = sessions.get(decodeURIComponent(url.pathname.slice('/api/upload/'.length)));
    if (!s) return sendPlain(res, 404, 'Session not found');
    const state = sessionState(s);
    if (state !== 'open') return sendPlain(res, 410, state === 'closed' ? 'Session closed' : 'Session expired');
    const fileId = url.searchParams.get('fileId');
    const target = fileId === null ? null : s.files.find((f) => String(f.id) === fileId);
    if (fileId !== null && !target) return sendPlain(res, 404, 'File not found in this session');
    const part = parseMultipart(body, req.headers['content-type'])?.find((p) => p.name === 'file' && p.filename !== null);
    if (!part) return sendPlain(res, 400, 'No file in the request');
    if (part.data.length === 0) return sendPlain(res, 400, 'The file is empty');
    const refusal = server.uploadRefusal(part.filename, part.data);
    if (refusal) return sendPlain(res, refusal.status, refusal.message);
    // A page sent again under its key (its answer lost) is the page already in the session.
    const key = fileId === null ? url.searchParams.get('uploadKey') : null;
    const sent = key ? s.files.find((f) => s.keys.get(f.id) === key) : undefined;
    if (sent) return phoneUploadMode?.lose ? req.socket.destroy() : sendJson(res, 200, { success: true, filePath: sent.filePath, fileId: sent.id });
    const filePath = server.storeFile(part.filename, part.data);
    if (target) target.filePath = filePath;
    else {
      s.files.push({ id: nextFileId++, filePath });
      if (key) s.keys.set(s.files.at(-1).id, key);
    }
    s.status = 'UPLOADED';
    server.push('DATA_CHANGED', {
      type: s.mainType,
      action: 'attachment_uploaded',
      record_id: s.recordId,
      sub_type: s.subType,
      file_path: filePath,
      session_id: s.id,
    });
    if (phoneUploadMode?.lose) return req.socket.destroy();
    return sendJson(res, 200, { success: true, filePath, fileId: target?.id ?? s.files.at(-1).id });
  });

  // The phone page and its scripts, from the web export; nothing outside the export is served.
  const serveExport = async (req, res, body, url) => {
    const root = path.resolve(server.exportDir);
    let rel;
    try {
      rel = decodeURIComponent(url.pathname);
    } catch {
      return sendPlain(res, 400, 'Bad path');
    }
    const file = path.resolve(root, `.${rel}`);
    if (!file.startsWith(root + path.sep) || !existsSync(file) || !statSync(file).isFile()) return sendPlain(res, 404, 'Not found');
    const data = readFileSync(file);
    res.writeHead(200, { 'Content-Type': STATIC_TYPES[path.extname(file)] ?? mimeTypeOf(path.extname(file)), 'Content-Length': data.length });
    return res.end(data);
  };
  server.registerHttp('GET', '/m-upload.html', serveExport);
  server.registerHttp('GET', '/_next/', serveExport);
}
