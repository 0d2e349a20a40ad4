// Review run (not committed): Stay gives the box back; a held save says it waits. Clerk and admin.
import { test } from "node:test";
import { appendFileSync } from "node:fs";
import { followLink, signIn, useProgram, saveShot } from "./harness.mjs";

const year = new Date().getFullYear();
let session, server;
const skip = useProgram((s) => ({ session, server } = s), { seed: true });
const ESC = "\uE00C";
const ENTER = "\uE007";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const log = (...a) => appendFileSync("/work/review/s6/review.log", new Date().toISOString().slice(11, 19) + " " + a.map((x) => (typeof x === "string" ? x : JSON.stringify(x))).join(" ") + "\n");
const stored = async () => server.control("records", { kind: "BANK_PAYMENT", year });
const amountOf = async (id) => (await stored()).find((r) => r.id === id)?.amount;
const cell = (id) => `tr[data-row-id="${id}"] td[data-column-id="amount"]`;
const BOX = 'tr[data-slot="inline-row"] td[data-column-id="amount"] input';
const rowOpen = async () => (await session.text('tr[data-slot="inline-row"]')) !== null;
const updates = (id) => server.received({ command: "update_bank_payment" }).filter((r) => r.params.id === id).length;
const toasts = () => session.execute(`return [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent);`);
const active = () => session.execute(`const a = document.activeElement; return a ? (a.tagName + " " + (a.closest("td")?.getAttribute("data-column-id") || a.getAttribute("data-slot") || "")) : null;`);
const boxValue = () => session.execute("return document.querySelector(arguments[0])?.value ?? null;", [BOX]);

async function at(id, amount) {
  const rec = (await stored()).find((r) => r.id === id);
  const saved = { ...rec, amount, updatedAt: new Date().toISOString() };
  await server.control("records", { kind: "BANK_PAYMENT", records: [saved] });
  server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: saved, id, client_id: "another-window" });
  await sleep(1500);
}

for (const [who, pin, n] of [["clerk", "5678", 5], ["admin", "1234", 7]]) {
  test(`${who}: Stay, and a held save`, { skip, timeout: 300000 }, async () => {
    await session.execute(`document.querySelector('button[aria-label="Log out"]')?.click();`);
    await sleep(2000);
    await signIn(session, pin);
    await followLink(session, "/bank-payments", "tbody tr[data-row-id]");
    const list = (await stored()).sort((a, b) => Number(b.slNo) - Number(a.slNo));
    const id = list[n].id;
    await at(id, 1462);
    const u0 = updates(id);
    await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center', inline: 'center' });", [cell(id)]);
    await session.click(cell(id));
    await sleep(800);
    await session.keys([], [..."9999", ESC]);
    await sleep(1500);
    log(who, "A: typed 9999 + Escape; toasts", await toasts(), "stored", await amountOf(id), "updates", updates(id) - u0);
    await saveShot(session, `s6-${who}-asked.png`);
    await session.clickButton("Stay");
    await sleep(1200);
    log(who, "A: Stay; active", await active(), "box", await boxValue(), "rowOpen", await rowOpen(), "stored", await amountOf(id));
    await saveShot(session, `s6-${who}-stay.png`);
    await session.keys([], ["5"]);
    await sleep(300);
    log(who, "A: typed 5 after Stay; box", await boxValue());
    await session.execute("document.querySelector('main h1').scrollIntoView({ block: 'nearest' });");
    await session.click("main h1");
    await sleep(2500);
    log(who, "A: click out; rowOpen", await rowOpen(), "stored", await amountOf(id), "updates", updates(id) - u0, "toasts", await toasts());

    const id2 = list[n + 1].id;
    await at(id2, 1250);
    const v0 = updates(id2);
    await server.control("delay", { command: "update_bank_payment", ms: 40000 });
    await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center', inline: 'center' });", [cell(id2)]);
    await session.click(cell(id2));
    await sleep(800);
    await session.keys([], [..."1280", ENTER]);
    log(who, "B: 1280 Enter sent");
    await sleep(33000);
    log(who, "B: after 33 s; toasts", await toasts(), "rowOpen", await rowOpen(), "active", await active());
    await saveShot(session, `s6-${who}-unknown.png`);
    if (!(await rowOpen())) {
      await session.click(cell(id2));
      await sleep(800);
    }
    await session.execute("document.querySelector(arguments[0])?.select();", [BOX]);
    await session.keys([], [..."1275", ENTER]);
    await sleep(1500);
    log(who, "B: 1275 Enter; toasts", await toasts(), "updates", updates(id2) - v0);
    await saveShot(session, `s6-${who}-held.png`);
    await server.control("delay", { command: "update_bank_payment" });
    for (let i = 0; i < 40 && (await amountOf(id2)) !== 1275; i++) await sleep(1000);
    await sleep(1500);
    log(who, "B: end; stored", await amountOf(id2), "updates", updates(id2) - v0, "rowOpen", await rowOpen(), "toasts", await toasts());
    await saveShot(session, `s6-${who}-after-held.png`);
  });
}
