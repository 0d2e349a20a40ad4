// The open row under real X pointer and key events (xdotool), which the engine queues apart: a
// click on a listed amount followed at once by typing and Enter stores what was typed, once, even
// when the page is busy as the keys come (they may then overtake the press); and a correction
// typed and entered while the first save waits for a slow answer is stored, one write per Enter;
// and keys typed for another record that overtake the press on it go to that record, not the open one;
// and keys for one record still on their way when the press on the next comes stay with the first.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { followLink, saveShot, screenPointOf, signIn, useProgram } from "./harness.mjs";

const year = new Date().getFullYear();
let session, server, display;
const skip = useProgram((started) => ({ session, server, display } = started), { seed: true });

const stored = async () => server.control("records", { kind: "BANK_PAYMENT", year });
const amountOf = async (id) => (await stored()).find((r) => r.id === id)?.amount;
const amountCell = (id) => `tr[data-row-id="${id}"] td[data-column-id="amount"]`;
const rowClosed = async () => (await session.text('tr[data-slot="inline-row"]')) === null;
const updatesOf = (id) => server.received({ command: "update_bank_payment" }).filter((r) => r.params.id === id).length;
const listed = (text) => (text ?? "").replace(/[^\d.]/g, "");
const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display.display } });
const keysOf = (amount) => [...String(amount)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The payments newest first, as listed.
const newest = async () => (await stored()).sort((a, b) => Number(b.slNo) - Number(a.slNo));

/**
 * Where the middle of the amount cell of `id` is on the screen, scrolled into view first. The
 * pointer waits outside the table meanwhile: resting on a cell that has a history opens it.
 */
async function cellOnScreen(id) {
  xdotool("mousemove", "5", "5");
  const [x, y] = await session.execute(
    "const c = document.querySelector(arguments[0]); c.scrollIntoView({ block: 'center' }); const b = c.getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2];",
    [amountCell(id)],
  );
  await sleep(200);
  return screenPointOf(display.display, "VELK App", x, y).map(String);
}

// Two listed payments by their place, newest first, with where their amounts are on the screen.
async function twoPayments(i, j) {
  const payments = await newest();
  const [b, c] = [payments[i].id, payments[j].id];
  return { b, c, bAt: await cellOnScreen(b), cAt: await cellOnScreen(c) };
}

// The payments page, signed in first when a test runs alone.
async function onPayments() {
  if (!(await session.execute(`return document.querySelector('a[href="/bank-payments"]') !== null`))) await signIn(session);
  await followLink(session, "/bank-payments", "tbody tr[data-row-id]");
}

// What the page said in its notices since they were last marked.
const markNotices = () => session.execute(`document.querySelectorAll("[data-sonner-toast]").forEach((t) => t.setAttribute("data-seen", ""));`);
const noticesSince = () => session.execute(`return [...document.querySelectorAll("[data-sonner-toast]:not([data-seen])")].map((t) => t.textContent);`);

// The page's main thread held for a while by the next press, or by the pointer's next move: the
// engine goes on taking keys meanwhile, and hands them to the page ahead of the press or its click.
const BUSY = {
  quiet: null,
  "busy on the press": "pointerdown",
  "busy on the pointer's move": "pointermove",
};
const busyOn = (event) =>
  session.execute(
    `window.addEventListener(arguments[0], () => { const end = performance.now() + 300; while (performance.now() < end); }, { capture: true, once: true });`,
    [event],
  );

test("a click on a listed amount and 2500 with Enter typed at once store 2500, once, whenever the keys reach the page", { skip, timeout: 120000 }, async () => {
  await signIn(session);
  await followLink(session, "/bank-payments", "tbody tr[data-row-id]");
  const tries = ["quiet", "busy on the press", "busy on the pointer's move", "busy on the press", "busy on the pointer's move"];
  const payments = await newest();
  const results = [];
  for (const [n, how] of tries.entries()) {
    const { id } = payments[n];
    const before = updatesOf(id);
    const [x, y] = await cellOnScreen(id);
    if (BUSY[how]) await busyOn(BUSY[how]);
    // One xdotool call: the pointer's move, the click and the keys, with no wait between them.
    xdotool("mousemove", String(Number(x) - 30), y, "mousemove", x, y, "click", "1", "key", "--delay", "12", ...keysOf(2500), "Return");
    await session.waitFor(async () => (await rowClosed()) && (await amountOf(id)) === 2500, `the row closed on 2500 (${how})`, 10000).catch(() => {});
    results.push({ how, stored: await amountOf(id), updates: updatesOf(id) - before, listed: listed(await session.text(amountCell(id))) });
  }
  assert.deepEqual(
    results,
    tries.map((how) => ({ how, stored: 2500, updates: 1, listed: "2500.00" })),
  );
});

test("a correction typed and entered while the first save waits for a slow answer is stored, one write per Enter", { skip, timeout: 120000 }, async () => {
  const { id } = (await newest())[6];
  const before = updatesOf(id);
  await server.control("delay", { command: "update_bank_payment", ms: 1800 });
  try {
    await markNotices();
    const [x, y] = await cellOnScreen(id);
    // The keys come while the page is still busy with the press: the row takes them all, in order.
    await busyOn("pointerdown");
    xdotool("mousemove", x, y, "click", "1", "key", "--delay", "12", ...keysOf(1250), "Return");
    // At once, while 1250 waits for its answer: the whole amount typed over and entered.
    xdotool("key", "--delay", "12", "ctrl+a", ...keysOf(1260), "Return");
    await saveShot(session, "real-keys-correction-out.png");
    await session.waitFor(async () => (await amountOf(id)) === 1260 && (await rowClosed()), "1260 stored and the row closed", 20000);
    // Any answer still due has come.
    await sleep(2500);
    assert.equal(await amountOf(id), 1260);
    const updates = updatesOf(id) - before;
    assert.ok(updates >= 1 && updates <= 2, `${updates} updates for two Enters`);
    assert.equal(listed(await session.text(amountCell(id))), "1260.00");
    // Nothing said of another user's change, of a value not saved, or of 1250 as what is stored.
    const said = await noticesSince();
    assert.deepEqual(
      said.filter((t) => /another user|not saved|1,?250/i.test(t)),
      [],
      `the page said: ${JSON.stringify(said)}`,
    );
    await saveShot(session, "real-keys-correction-stored.png");
  } finally {
    await server.control("delay", { command: "update_bank_payment" });
  }
});

test("keys typed for another record at once, while the open row's save is out, go to that record: neither amount lands in the other", { skip, timeout: 120000 }, async () => {
  await onPayments();
  const payments = await newest();
  const [b, c] = [payments[8].id, payments[9].id];
  const before = [updatesOf(b), updatesOf(c)];
  await server.control("delay", { command: "update_bank_payment", ms: 2500 });
  try {
    await session.execute(`window.__keys = []; for (const ev of ["pointermove", "pointerdown", "pointerup", "keydown"]) window.addEventListener(ev, (e) => window.__keys.push([ev, e.key ?? "", Math.round(e.timeStamp), Math.round(performance.now()), e.target.closest?.("tr")?.getAttribute("data-slot") ?? ""]), true);`);
    const [bx, by] = await cellOnScreen(b);
    const [cx, cy] = await cellOnScreen(c);
    xdotool("mousemove", bx, by, "click", "1", "key", "--delay", "15", ...keysOf(4200), "Return");
    await sleep(300);
    // While 4200 waits for its answer: the next record's amount, in one go, then Enter there.
    xdotool("mousemove", cx, cy, "click", "1", "key", "--delay", "15", ...keysOf(4300), "Tab");
    await sleep(600);
    xdotool("key", "Return");
    await session.waitFor(async () => (await amountOf(b)) === 4200 && (await amountOf(c)) === 4300, "4200 and 4300 stored, each in its record", 15000).catch(() => {});
    // Any answer still due has come.
    await sleep(3000);
    const keys = await session.execute("return window.__keys");
    assert.deepEqual(
      { b: await amountOf(b), c: await amountOf(c), updates: [updatesOf(b) - before[0], updatesOf(c) - before[1]] },
      { b: 4200, c: 4300, updates: [1, 1] },
      `the page saw (event, key, stamp, arrival, row): ${JSON.stringify(keys)}`,
    );
  } finally {
    await server.control("delay", { command: "update_bank_payment" });
  }
});

test("keys for one record still on their way when the press on the next comes go to the first, and the next's keys to the next", { skip, timeout: 120000 }, async () => {
  await onPayments();
  const { b, c, bAt: [bx, by], cAt: [cx, cy] } = await twoPayments(10, 11);
  const before = [updatesOf(b), updatesOf(c)];
  // Each key keeps the page busy a while: the keys fall behind the pointer, which has no such wait.
  await session.execute(`window.__slowKeys = (e) => { const end = performance.now() + 90; while (performance.now() < end); }; window.addEventListener("keydown", window.__slowKeys, true);`);
  try {
    xdotool("mousemove", bx, by, "click", "1", "key", "--delay", "12", ...keysOf(4700), "Return", "mousemove", cx, cy, "click", "1", "key", "--delay", "12", ...keysOf(4800), "Return");
    await session.waitFor(async () => (await amountOf(b)) === 4700 && (await amountOf(c)) === 4800 && (await rowClosed()), "4700 and 4800 stored, each in its record", 20000).catch(() => {});
  } finally {
    await session.execute(`window.removeEventListener("keydown", window.__slowKeys, true);`);
  }
  assert.deepEqual(
    { b: await amountOf(b), c: await amountOf(c), updates: [updatesOf(b) - before[0], updatesOf(c) - before[1]], listed: [listed(await session.text(amountCell(b))), listed(await session.text(amountCell(c)))] },
    { b: 4700, c: 4800, updates: [1, 1], listed: ["4700.00", "4800.00"] },
  );
});

test("after a key the page leaves to the window (Control), a click on the next record and keys typed at once: every key reaches the row", { skip, timeout: 120000 }, async () => {
  await onPayments();
  const { b, c, bAt: [bx, by], cAt: [cx, cy] } = await twoPayments(5, 7);
  xdotool("mousemove", bx, by, "click", "1", "key", "--delay", "20", "ctrl+a", ...keysOf(3116), "Return", "mousemove", cx, cy, "click", "1", "key", "--delay", "20", ...keysOf(3222), "Return");
  await session.waitFor(async () => (await amountOf(b)) === 3116 && (await amountOf(c)) === 3222 && (await rowClosed()), "3116 and 3222 stored", 15000).catch(() => {});
  assert.deepEqual({ b: await amountOf(b), c: await amountOf(c) }, { b: 3116, c: 3222 });
});
