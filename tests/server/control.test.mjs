// The control interface answers on its own loopback port only, and never to a web page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startTestServer } from "./server.mjs";
import { clientPool, pushOf } from "./ws-client.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
let server;

before(async () => {
  server = await startTestServer({ host: "0.0.0.0", port: 0, controlPort: 0 });
});
after(() => server?.close());

/** One HTTP request to 127.0.0.1:port with exactly the given headers. */
function request(port, method, pathname, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, method, path: pathname, headers, setHost: false }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString() }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

const userBody = (name, pin) => JSON.stringify({ name, pin });
const json = { "content-type": "application/json" };
const userExists = (name) => [...server.users.values()].some((u) => u.name === name);

test("the control port listens on loopback even when the main port serves every address", () => {
  assert.equal(server.httpServer.address().address, "0.0.0.0");
  assert.equal(server.controlServer.address().address, "127.0.0.1");
  assert.notEqual(server.controlPort, server.port);
});

test("a control answers on the control port, with no CORS header", async () => {
  const res = await request(server.controlPort, "POST", "/__control/connections", { headers: { host: `127.0.0.1:${server.controlPort}`, ...json }, body: "{}" });
  assert.equal(res.status, 200);
  assert.deepEqual(JSON.parse(res.text), []);
  assert.equal(res.headers["access-control-allow-origin"], undefined);
});

test("the port the pages use has no control routes", async () => {
  for (const [method, name] of [["POST", "connections"], ["GET", "connections"], ["POST", "user"], ["OPTIONS", "drop"]]) {
    const res = await request(server.port, method, `/__control/${name}`, {
      headers: { host: `127.0.0.1:${server.port}`, ...json },
      body: method === "POST" ? userBody("Mallory", "9998") : undefined,
    });
    if (method === "OPTIONS") {
      // The pre-flight of the public routes may pass, but nothing answers behind it.
      assert.equal(res.text, "", `${method} ${name}`);
    } else {
      assert.equal(res.status, 404, `${method} ${name}`);
    }
  }
  assert.equal(userExists("Mallory"), false);
});

test("the control port turns away what a browser page could send, and runs none of it", async () => {
  const cases = [
    ["a page's POST carries an Origin", "POST", { host: "127.0.0.1", origin: "https://evil.example", ...json }, 403],
    ["even a form's plain text", "POST", { host: "127.0.0.1", origin: "null", "content-type": "text/plain" }, 403],
    ["a name rebound to loopback", "POST", { host: "evil.example:8080", ...json }, 403],
    ["a pre-flight", "OPTIONS", { host: "127.0.0.1", origin: "https://evil.example", "access-control-request-method": "POST" }, 403],
    ["a GET an image tag could send", "GET", { host: "127.0.0.1" }, 405],
  ];
  for (const [what, method, headers, status] of cases) {
    const res = await request(server.controlPort, method, "/__control/user", { headers, body: method === "POST" ? userBody("Eve", "9997") : undefined });
    assert.equal(res.status, status, what);
    assert.equal(res.headers["access-control-allow-origin"], undefined, what);
  }
  assert.equal(userExists("Eve"), false);
  // The same request without the marks of a page is run.
  const ok = await request(server.controlPort, "POST", "/__control/user", { headers: { host: "localhost", ...json }, body: userBody("Eve", "9997") });
  assert.equal(ok.status, 200);
  assert.equal(userExists("Eve"), true);
});

test("the demonstration starts without a control port", async () => {
  const child = spawn(process.execPath, [path.join(HERE, "main.mjs"), "--no-control", "--exit-with-stdin"], { stdio: ["pipe", "pipe", "inherit"] });
  const line = await new Promise((resolve) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(out.split("\n")[0]);
    });
  });
  child.stdin.end();
  await new Promise((r) => child.on("exit", r));
  const printed = JSON.parse(line);
  assert.ok(printed.port > 0);
  assert.equal(printed.controlPort, null);
});

test("lose-pushes: a push to the named user or connection is lost, others get it, and once lifted it arrives", async (t) => {
  const pool = clientPool(() => `ws://127.0.0.1:${server.port}/ws`);
  t.after(() => pool.closeAll());
  server.addUser({ name: "Ann", pin: "4801" });
  server.addUser({ name: "Ben", pin: "4802" });
  // Each client with its connection's id on the server: the one that sent the latest "auth".
  const signIn = async (pin) => {
    const client = await pool.connect(pin);
    return Object.assign(client, { id: server.received({ command: "auth" }).at(-1).conn });
  };
  const [ann1, ann2, ben] = [await signIn("4801"), await signIn("4801"), await signIn("4802")];
  const rows = [
    { name: "a user's every connection", target: { user: "Ann" }, lost: [ann1, ann2], heard: [ben] },
    { name: "one connection", target: { conn: ann1.id }, lost: [ann1], heard: [ann2, ben] },
  ];
  for (const [n, { name, target, lost, heard }] of rows.entries()) {
    const since = [ann1, ann2, ben].map((c) => c.pushes.length);
    await server.control("lose-pushes", target);
    assert.equal(server.push("LOST", { n }), heard.length, name);
    await server.control("lose-pushes", { ...target, lose: false });
    assert.equal(server.push("HEARD", { n }), 3, name);
    // A connection's frames keep their order: once the second push is in, the first would be too.
    for (const [i, c] of [ann1, ann2, ben].entries()) {
      await pushOf(c, "HEARD", since[i], (d) => d.n === n);
      const got = c.pushes.slice(since[i]).map((p) => p.event);
      assert.deepEqual(got, lost.includes(c) ? ["HEARD"] : ["LOST", "HEARD"], `${name}: ${c.id}`);
    }
  }
});
