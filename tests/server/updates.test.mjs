// Updates over a real WebSocket on loopback: the answer of get_update_info by platform and
// version, the release in "auth" results and its push.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { isNewer } from "./extensions/updates.mjs";
import { clientPool, pushOf } from "./ws-client.mjs";

let server;
const clients = clientPool(() => server.wsUrl);
/** A bare connection: each test says its own version in "auth". */
const connect = () => clients.open();

before(async () => {
  server = await startTestServer({ port: 0, seed: true });
});
after(async () => {
  clients.closeAll();
  await server?.close();
});

test("versions compare by number, a release beating its pre-releases", () => {
  for (const [a, b, newer] of [
    ["3.3.0", "3.2.8", true],
    ["3.10.0", "3.9.0", true],
    ["3.3.0", "3.3.0-beta.1", true],
    ["3.3.0-beta.1", "3.3.0", false],
    ["3.2.8", "3.2.8", false],
    ["3.3", "3.2.8", false],
  ])
    assert.equal(isNewer(a, b), newer, `${a} against ${b}`);
});

test("get_update_info answers the newer release of the asking platform only", async () => {
  const c = await connect();
  await c.call("auth", { app_version: "3.2.8", platform: "linux" });
  assert.equal((await c.call("login", { pin: "1234" })).status, "success");
  const newer = (await c.call("get_update_info", { platform: "linux", currentVersion: "3.2.8" })).result;
  assert.equal(newer.update_available, true);
  assert.equal(newer.latest_version, "3.3.0");
  assert.equal(newer.file.name, "VELK-3.3.0-linux.run");
  assert.match(newer.file.sha256, /^[0-9a-f]{64}$/);
  for (const [platform, currentVersion] of [["linux", "3.3.0"], ["linux", "4.0.0"], ["win32", "3.2.8"]]) {
    const none = (await c.call("get_update_info", { platform, currentVersion })).result;
    assert.equal(none.update_available, false, `${platform} ${currentVersion}`);
  }
});

test("a release rides on later auth results and is pushed to every connection", async () => {
  const first = await connect();
  await first.call("auth", { app_version: "3.2.8", platform: "linux" });
  const released = await server.control("release", { name: "VELK-3.4.0.run", generate: 4096, version: "3.4.0", push: true });
  assert.equal(released.pushed >= 1, true);
  const pushed = await pushOf(first, "APP_UPDATE_AVAILABLE");
  assert.deepEqual(pushed.data, { platform: "linux", version: "3.4.0", file: released.file });
  const second = await connect();
  const auth = (await second.call("auth", { app_version: "3.2.8", platform: "linux" })).result;
  assert.deepEqual(auth.update, pushed.data);
});
