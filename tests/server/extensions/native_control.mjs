// Controls the native connection's tests need: a TLS listener beside the plain port, replies
// held and answered last first, frames of an exact size, and push bursts for the relay
// benchmark.
import fs from 'node:fs';
import https from 'node:https';

import { ACCESS } from '../errors.mjs';

export default function nativeControl(server) {
  let held = [];
  let holdCount = 0;

  // "echo" answers its params; while a hold is set, replies wait until `count` requests are
  // in and then go out in reverse order.
  server.registerCommand(
    'echo',
    (ctx) =>
      new Promise((resolve) => {
        if (holdCount <= 0) return resolve(ctx.params);
        held.push(() => resolve(ctx.params));
        if (held.length >= holdCount) {
          const release = held.reverse();
          held = [];
          holdCount = 0;
          for (const f of release) f();
        }
      }),
    { access: ACCESS.OPEN },
  );
  server.registerControl('hold-replies', (b) => {
    holdCount = Number(b.count ?? 0);
    held = [];
    return null;
  });

  // An HTTPS listener on its own port with the given certificate, serving the same routes
  // and the WebSocket upgrade.
  server.registerControl('tls-listen', async (b) => {
    const tls = https.createServer({ cert: fs.readFileSync(b.cert), key: fs.readFileSync(b.key) }, (req, res) =>
      server.onHttp(req, res, true),
    );
    tls.on('upgrade', (req, socket, head) => server.onUpgrade(req, socket, head));
    tls.on('tlsClientError', () => {});
    const port = await server.listen(tls, Number(b.port ?? 0));
    return { port };
  });

  // A push frame padded to exactly `size` bytes.
  server.registerControl('sized-push', (b) => {
    const event = b.event ?? 'BIG';
    const shell = JSON.stringify({ event, data: '' });
    const pad = Math.max(0, Number(b.size) - shell.length);
    return server.sendRaw(JSON.stringify({ event, data: 'x'.repeat(pad) }), { to: b.to });
  });

  // A push as wide as it is shallow: `values` empty objects in its data.
  server.registerControl('wide-push', (b) => {
    const values = Number(b.values ?? 0);
    const data = values > 0 ? `[${'{},'.repeat(values - 1)}{}]` : '[]';
    return server.sendRaw(`{"event":${JSON.stringify(b.event ?? 'WIDE')},"data":${data}}`, { to: b.to });
  });

  // A push of `size` bytes written `chunk` bytes at a time, every `every` ms: a slow but steady link.
  server.registerControl('slow-push', (b) => {
    let n = 0;
    const event = b.event ?? 'SLOW';
    const shell = JSON.stringify({ event, data: '' });
    const text = Buffer.from(JSON.stringify({ event, data: 'x'.repeat(Math.max(0, Number(b.size) - shell.length)) }));
    const head = Buffer.from([0x81, 127, 0, 0, 0, 0, 0, 0, 0, 0]);
    head.writeUInt32BE(text.length, 6);
    const frame = Buffer.concat([head, text]);
    for (const c of [...server.conns.values()]) {
      if ((b.to !== undefined && c.id !== b.to) || c.ws.readyState !== 1) continue;
      n += 1;
      const socket = c.ws._socket;
      const chunk = Number(b.chunk ?? 1024);
      let at = 0;
      const timer = setInterval(() => {
        if (!socket.writable || at >= frame.length) return clearInterval(timer);
        socket.write(frame.subarray(at, at + chunk));
        at += chunk;
      }, Number(b.every ?? 10));
    }
    return n;
  });

  // A text frame whose bytes are not UTF-8: a push with a lone 0xFF in its text.
  server.registerControl('invalid-utf8-push', (b) => {
    const bytes = Buffer.concat([Buffer.from('{"event":"BAD","data":"'), Buffer.from([0xff]), Buffer.from('"}')]);
    let n = 0;
    for (const c of server.conns.values()) {
      if ((b.to !== undefined && c.id !== b.to) || c.ws.readyState !== 1) continue;
      c.ws.send(bytes, { binary: false });
      n += 1;
    }
    return n;
  });

  // Ends connections with a close frame of `code` and `reason` (no code: an empty close frame;
  // `invalidUtf8Reason`: a reason that is not UTF-8), or with a text frame that is not UTF-8
  // (`invalidUtf8`), so that the client fails the connection. With `keepTcp` the server then acts
  // as a peer that never ends TCP: the socket is taken from the WebSocket library, the close code
  // the client answers with is kept for `peer-close-answers`, and the connection leaves the list;
  // with `reset` too, the peer resets TCP as soon as that answer has come.
  const closeAnswers = [];
  server.registerControl('peer-close', (b) => {
    let n = 0;
    for (const c of [...server.conns.values()]) {
      if ((b.to !== undefined && c.id !== b.to) || c.ws.readyState !== 1) continue;
      n += 1;
      if (!b.keepTcp) {
        if (b.invalidUtf8) c.ws.send(Buffer.from([0xff]), { binary: false });
        else c.ws.close(b.code ?? undefined, b.reason ?? '');
        continue;
      }
      let received = Buffer.alloc(0);
      const socket = takeSocket(server, c, (data) => {
        received = Buffer.concat([received, data]);
        const code = clientCloseCode(received);
        if (code !== undefined) {
          closeAnswers.push(code);
          received = Buffer.alloc(0);
          if (b.reset) socket.resetAndDestroy();
        }
      });
      const reason = b.invalidUtf8Reason ? Buffer.from([0xff]) : Buffer.from(b.reason ?? '', 'utf8');
      socket.write(b.invalidUtf8 ? serverFrame(0x1, Buffer.from([0xff])) : serverFrame(0x8, closePayload(b.code, reason)));
    }
    return n;
  });
  server.registerControl('peer-close-answers', () => closeAnswers);

  // A peer that stays connected but stops: `mid-frame` sends the first bytes of a text frame and
  // never the rest, `mid-message` the first fragment of a message and never the next (both reading
  // and dropping what the client sends); `reading` stops reading, so the
  // client's writes back up. The socket is taken from the WebSocket library either way.
  // A peer that holds a message open while never going quiet, every `every` ms: after the first
  // fragment, `pings` sends a ping, `empty-fragments` an empty continuation; `trickle` sends one
  // more byte of a frame that announced 200.
  const firstFragment = Buffer.from([0x01, 3, 0x7b, 0x22, 0x61]);
  const holding = {
    pings: [firstFragment, Buffer.from([0x89, 0])],
    'empty-fragments': [firstFragment, Buffer.from([0x00, 0])],
    trickle: [Buffer.from([0x81, 126, 0x00, 200, 0x7b]), Buffer.from([0x20])],
  };
  server.registerControl('peer-stall', (b) => {
    let n = 0;
    for (const c of [...server.conns.values()]) {
      if ((b.to !== undefined && c.id !== b.to) || c.ws.readyState !== 1) continue;
      n += 1;
      const socket = takeSocket(server, c, () => {});
      if (b.what === 'reading') socket.pause();
      // The first fragment of a text message, whole, and never the next.
      else if (b.what === 'mid-message') socket.write(firstFragment);
      else if (holding[b.what]) {
        const [first, next] = holding[b.what];
        socket.write(first);
        const timer = setInterval(() => socket.writable && socket.write(next), Number(b.every ?? 100));
        socket.on('close', () => clearInterval(timer));
      } else socket.write(Buffer.concat([Buffer.from([0x81, 126, 0x00, 200]), Buffer.alloc(10, 0x20)]));
    }
    return n;
  });

  // `count` pushes of `event`, each stamped with its sequence number and the monotonic clock
  // in microseconds, sent in batches so the event loop keeps flushing.
  server.registerControl('push-burst', async (b) => {
    const count = Number(b.count ?? 0);
    const event = b.event ?? 'DATA_CHANGED';
    const batch = Number(b.batch ?? 200);
    let sent = 0;
    while (sent < count) {
      for (let i = 0; i < batch && sent < count; i += 1, sent += 1) {
        const sentUs = Number(process.hrtime.bigint() / 1000n);
        server.sendRaw(
          JSON.stringify({
            event,
            data: { type: 'BankPayment', action: 'update', client_id: 'bench', seq: sent, sent_us: sentUs,
              data: { id: `rec-${sent}`, amount: 1250.5, narration: 'Bench push', cheque_no: '000123' } },
          }),
          { to: b.to },
        );
      }
      await new Promise((r) => setImmediate(r));
    }
    return { sent };
  });
}

// The connection's socket, taken from the WebSocket library: `onData` gets what the client sends,
// and the socket ends with the server.
function takeSocket(server, c, onData) {
  const socket = c.ws._socket;
  for (const name of ['data', 'end', 'close', 'error', 'drain', 'timeout']) socket.removeAllListeners(name);
  socket.on('data', onData);
  socket.on('error', () => {});
  server.conns.delete(c.id);
  server.hungSockets.add(socket);
  socket.on('close', () => server.hungSockets.delete(socket));
  return socket;
}

// The status code of the first frame in `bytes` when it is a whole close frame from a client
// (masked); null for a close frame without a code; undefined while none has come whole.
function clientCloseCode(bytes) {
  if (bytes.length < 2 || (bytes[0] & 0x0f) !== 0x8) return undefined;
  const len = bytes[1] & 0x7f;
  const masked = (bytes[1] & 0x80) !== 0;
  const start = 2 + (masked ? 4 : 0);
  if (len > 125 || bytes.length < start + len) return undefined;
  if (len < 2) return null;
  const mask = masked ? bytes.subarray(2, 6) : Buffer.alloc(4);
  return ((bytes[start] ^ mask[0]) << 8) | (bytes[start + 1] ^ mask[1]);
}

// One unmasked frame from the server side, FIN set, payload under 126 bytes.
function serverFrame(opcode, payload) {
  return Buffer.concat([Buffer.from([0x80 | opcode, payload.length]), payload]);
}

function closePayload(code, reason) {
  if (code === undefined || code === null) return Buffer.alloc(0);
  const head = Buffer.alloc(2);
  head.writeUInt16BE(code);
  return Buffer.concat([head, reason]);
}
