// A client of the test server for its own tests: call(command, params) resolves with the reply
// to that call; pushes are kept in arrival order.
import assert from "node:assert/strict";
import WebSocket from "ws";

/** extra is added to every call's params (a client_id, say). */
export async function openClient(url, extra = {}) {
  const ws = new WebSocket(url);
  await new Promise((resolve, reject) => (ws.once("open", resolve), ws.once("error", reject)));
  const waiting = new Map();
  const pushes = [];
  let nextId = 1;
  ws.on("message", (data) => {
    const msg = JSON.parse(data.toString());
    if (msg.event) pushes.push(msg);
    else waiting.get(msg.id)?.(msg);
  });
  const call = (command, params = {}) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      ws.send(JSON.stringify({ id, command, params: { ...params, ...extra } }));
    });
  return { ws, pushes, call };
}

/**
 * The connections one test file opens, closed together by closeAll(). urlOf is asked at each
 * open, as the server starts after the pool is made.
 */
export function clientPool(urlOf) {
  const open = [];
  const pool = {
    /** A bare connection, before "auth". */
    async open(extra) {
      const conn = await openClient(urlOf(), extra);
      open.push(conn);
      return conn;
    },
    /**
     * A connection after "auth" (resuming `token` when given), signed in with the PIN when one
     * is given; conn.auth is the auth reply, conn.login the sign-in's result.
     */
    async connect(pin, { token, extra } = {}) {
      const conn = await pool.open(extra);
      conn.auth = await conn.call("auth", { app_version: "1.0.0", platform: "linux", ...(token ? { session_token: token } : {}) });
      if (pin) conn.login = ok(await conn.call("login", { pin }));
      return conn;
    },
    closeAll() {
      for (const conn of open.splice(0)) conn.ws.terminate();
    },
  };
  return pool;
}

/** The result of a successful reply. */
export function ok(reply) {
  assert.equal(reply.status, "success", JSON.stringify(reply.error));
  return reply.result;
}

/** The error of a refused reply, whose message matches `message` when one is given. */
export function refused(reply, message) {
  assert.equal(reply.status, "error", `expected a refusal, got ${JSON.stringify(reply.result)}`);
  if (message) assert.match(reply.error.message, message);
  return reply.error;
}

/** Waits for a push of `event`, from the `since`-th on, whose data passes `match`. */
export async function pushOf(conn, event, since = 0, match = () => true) {
  for (let i = 0; i < 100; i += 1) {
    const hit = conn.pushes.slice(since).find((p) => p.event === event && match(p.data ?? {}));
    if (hit) return hit;
    await new Promise((r) => setTimeout(r, 10));
  }
  assert.fail(`no ${event} push`);
}

let barriers = 0;
/**
 * Resolves once each of `conns` has a push the server sends every connection now: anything the
 * server sent them before has arrived by then, as a connection's frames keep their order.
 */
export async function barrier(server, ...conns) {
  const mark = ++barriers;
  const since = conns.map((c) => c.pushes.length);
  server.push("BARRIER", { mark });
  await Promise.all(conns.map((c, i) => pushOf(c, "BARRIER", since[i], (d) => d.mark === mark)));
}

/** Waits, up to two seconds, until check() holds. */
export async function until(check) {
  for (let i = 0; i < 100 && !check(); i++) await new Promise((r) => setTimeout(r, 20));
  assert.ok(check());
}
