// Start-up and sign-in move between pages inside one document, as in a browser: the redirect
// from "/", the route guard's move to the login page and sign-in's move to the dashboard keep
// the page, its state and its one server connection.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ORIGIN, createFirstAdmin, enterPin, useProgram } from "./harness.mjs";

let session, server;
const skip = useProgram((app) => ({ session, server } = app));

const pathOf = async () => new URL(await session.url()).pathname;

// Page connections are the ones whose "auth" carries the application's version.
const pageAuths = async (afterConn) =>
  (await server.control("received", { command: "auth" })).filter(
    (r) => r.conn > afterConn && r.params?.app_version,
  );

test("one document and one page connection from start to the signed-in dashboard", { skip, timeout: 90000 }, async () => {
  const before = Math.max(0, ...(await server.control("connections")).map((c) => c.id));
  await session.navigate(`${ORIGIN}/`);
  await session.execute("window.__startMarker = 'kept'");

  await createFirstAdmin(session, "Ravi", "2468");
  await enterPin(session, "2468");
  assert.equal(await pathOf(), "/dashboard");

  assert.equal(await session.execute("return window.__startMarker ?? null"), "kept");
  // The document's own navigation entry is still the one the program started with.
  const entry = await session.execute("return performance.getEntriesByType('navigation')[0].name");
  assert.equal(new URL(entry).pathname, "/");

  // Moves between the main pages stay inside the document too.
  await session.execute(`document.querySelector('a[href="/bank-payments"]').click()`);
  await session.waitFor(async () => (await pathOf()) === "/bank-payments", "/bank-payments");
  assert.equal(await session.execute("return window.__startMarker ?? null"), "kept");

  const auths = await pageAuths(before);
  assert.equal(new Set(auths.map((a) => a.conn)).size, 1, `page connections: ${JSON.stringify(auths.map((a) => a.conn))}`);
  assert.equal(auths.length, 1);
});

test("a route answer the page router fetches carries its content type", { skip }, async () => {
  const res = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch("/bank-payments.txt?_rsc=x", { headers: { RSC: "1" } })
       .then((r) => done({ status: r.status, type: r.headers.get("content-type") }), (e) => done({ err: String(e) }));`,
  );
  assert.deepEqual(res, { status: 200, type: "text/plain" });
});
