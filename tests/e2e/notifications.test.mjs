// What only the real window shows of notifications and the global undo keys: a server notice
// reaches the desktop's notification service on the session bus, and Ctrl+Z reaches the page,
// which keeps it back when another administrator corrected a record of the batch it would undo.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import readline from "node:readline";

import { BINARY, ROOT, saveShot, signIn, startProgram } from "./harness.mjs";
import { KINDS } from "../server/records/kinds.mjs";
import { clientPool, ok } from "../server/ws-client.mjs";

const FAKE = path.join(ROOT, "build/e2e_fake_notifications");
const skip = !existsSync(BINARY) ? `${BINARY} is not built` : !existsSync(FAKE) ? `${FAKE} is not built` : false;
let app, session, server, bus, others;
const notified = [];

// The fake service on a private session bus; resolves with the bus address once it owns the name.
function startBus() {
  // The bus daemon's own chatter stays out of the test output unless the service fails.
  // Its own process group, so the bus and the service end together.
  const proc = spawn("dbus-run-session", ["--", FAKE], { stdio: ["ignore", "pipe", "pipe"], detached: true });
  let errors = "";
  proc.stderr.on("data", (d) => (errors = (errors + d).slice(-2000)));
  const lines = readline.createInterface({ input: proc.stdout });
  const ready = new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`the notification service did not start: ${errors}`)), 10000);
    lines.on("line", (line) => {
      if (line.startsWith("READY ")) {
        clearTimeout(t);
        resolve(line.slice(6));
      } else if (line.startsWith("{")) notified.push(JSON.parse(line));
    });
    proc.on("exit", () => reject(new Error(`the notification service exited: ${errors}`)));
  });
  return { proc, ready };
}

before(async () => {
  if (skip) return;
  bus = startBus();
  const address = await bus.ready;
  app = await startProgram({ DBUS_SESSION_BUS_ADDRESS: address });
  ({ session, server } = app);
  server.addUser({ name: "Asha", pin: "4321", role: "ADMIN" });
});

after(async () => {
  try {
    others?.closeAll();
    await app?.stop();
  } finally {
    if (bus) {
      try {
        process.kill(-bus.proc.pid, "SIGTERM");
      } catch {
        // already gone
      }
      bus.proc.stdout.destroy();
      bus.proc.stderr.destroy();
      bus.proc.unref();
    }
  }
});

const toastTexts = () => session.execute("return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent)");

test("a pushed notice reaches the desktop's notification service", { skip, timeout: 90000 }, async () => {
  await signIn(session, "4321");
  await session.find('[data-slot="inbox-button"]');
  // The page connection of the signed-in user is the one the notice goes to.
  await session.waitFor(async () => (await server.control("connections")).some((c) => c.user === "Asha" && c.appVersion), "the page connection", 20000);

  const sent = server.control("notification", { title: "Cheque due", body: "Acme Supplies, AED 4,200.00", dedupKey: "e2e-cheque" });
  assert.ok((await sent).sent >= 1);
  const shown = await session.waitFor(() => notified.find((n) => n.summary === "Cheque due"), "the desktop notification", 20000);
  assert.deepEqual(shown, { app: "velk-web", summary: "Cheque due", body: "Acme Supplies, AED 4,200.00" });
  await session.waitFor(async () => (await toastTexts()).some((t) => t.includes("Acme Supplies")), "the warning toast");
  await saveShot(session, "desktop-notification.png");

  // The same key again shows nothing more: a later notice of another key is shown behind it.
  await server.control("notification", { title: "Cheque due", body: "Acme Supplies, AED 4,200.00", dedupKey: "e2e-cheque" });
  await server.control("notification", { title: "Rent due", body: "Office Rent", dedupKey: "e2e-rent" });
  await session.waitFor(() => notified.find((n) => n.summary === "Rent due"), "the later notification", 20000);
  assert.equal(notified.filter((n) => n.summary === "Cheque due").length, 1);
});

test("Ctrl+Z in the window undoes the user's last action", { skip, timeout: 60000 }, async () => {
  const user = [...server.users.values()].find((u) => u.name === "Asha");
  const k = KINDS.BANK_PAYMENT;
  const rec = server.recordStore.insert(k, { year: new Date().getFullYear(), amount: 75, favoredTo: "Desert Rose Catering", documents: [] });
  server.recordAudit.record(user, k, "CREATE", rec, { snapshot: rec });
  server.receivedLog = [];

  await session.keys(["\uE009"], ["z"]);
  const [request] = await session.waitFor(async () => {
    const got = server.received({ command: "undo_last_action" });
    return got.length ? got : null;
  }, "undo_last_action");
  assert.equal(request.params.userId, user.id);
  await session.waitFor(async () => (await toastTexts()).some((t) => t.includes("Undid Payment create")), "the undo toast");
  assert.equal(server.recordStore.get(k, rec.id), null, "the record is gone");
});

test("Ctrl+Z sends nothing once another administrator corrected a record of the user's batch, and says who changed what", { skip, timeout: 60000 }, async () => {
  const user = [...server.users.values()].find((u) => u.name === "Asha");
  server.addUser({ name: "Bea", pin: "5678", role: "ADMIN" });
  // The server's own refusal off: only the window's check keeps the undo back.
  await server.control("later-change-refusal", { on: false });
  const k = KINDS.BANK_PAYMENT;
  const year = new Date().getFullYear();
  const batch = [310, 320].map((amount) => server.recordStore.insert(k, { year, amount, favoredTo: "Gulf Freight", documents: [] }));
  for (const rec of batch) server.recordAudit.record(user, k, "CREATE", rec, { snapshot: rec, batchId: "e2e-auto-add" });
  others = clientPool(() => `ws://127.0.0.1:${server.port}/ws`);
  const bea = await others.connect("5678");
  ok(await bea.call("update_bank_payment", { id: batch[1].id, request: { amount: 900 } }));
  const stored = () => JSON.stringify(batch.map((r) => server.recordStore.get(k, r.id)));
  const lines = server.auditLog.length;
  const before = stored();
  server.receivedLog = [];

  await session.keys(["\uE009"], ["z"]);
  await session.waitFor(async () => (await toastTexts()).some((t) => t.includes("Nothing was undone: your last action is no longer the latest change of its records.") && t.includes("Since then Bea changed Amount")), "the toast that says who changed what");
  await saveShot(session, "ctrl-z-batch-corrected.png");
  assert.equal(server.received({ command: "undo_last_action" }).length, 0, "nothing was sent");
  assert.equal(stored(), before, "both records stand, the correction with them");
  assert.equal(server.auditLog.length, lines);
});
