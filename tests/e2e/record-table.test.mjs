// The record table in the real window: the payments page shows the test server's records, and
// the alert tooltip lands at the pointer whatever the view density's zoom.
import { test } from "node:test";
import assert from "node:assert/strict";
import { followLink, signIn, useProgram } from "./harness.mjs";

let session, server;
const skip = useProgram((app) => ({ session, server } = app), { seed: true });

test("the payments page lists the year's payments, highest serial number first", { skip, timeout: 90000 }, async () => {
  await signIn(session);
  await followLink(session, "/bank-payments", "tbody tr[data-row-id]");

  const year = new Date().getFullYear();
  const stored = (await server.control("records", { kind: "BANK_PAYMENT", year }));
  const top = Math.max(...stored.map((r) => Number(r.slNo)));
  const shown = await session.execute(`return {
    rows: document.querySelectorAll("tbody tr[data-row-id]").length,
    size: Number(document.querySelector('[data-slot="record-table-box"]').dataset.pageSize),
    first: document.querySelector('tbody tr[data-row-id] td[data-column-id="slNo"]').textContent,
    pager: document.querySelector('[data-slot="page-text"]').textContent,
  }`);
  assert.equal(shown.first, String(top));
  assert.equal(shown.rows, Math.min(shown.size, stored.length));
  assert.equal(shown.pager, `Page 1 of ${Math.ceil(stored.length / shown.size)}`);
});

test("the alert tooltip stands centred 8 px above the pointer at every density", { skip, timeout: 60000 }, async () => {
  for (const zoom of ["1", "0.875", "1.125"]) {
    const placed = await session.execute(
      `const zoom = arguments[0];
       const root = document.documentElement;
       if (zoom === "1") { root.style.removeProperty("zoom"); root.style.removeProperty("--app-zoom"); root.style.removeProperty("--app-zoom-inverse"); }
       else { root.style.setProperty("zoom", zoom); root.style.setProperty("--app-zoom", zoom); root.style.setProperty("--app-zoom-inverse", String(1 / Number(zoom))); }
       document.body.click();
       const row = document.querySelector("tbody tr.row-alert-warning, tbody tr.row-alert-info");
       if (!row) return null;
       const cell = row.querySelector('td[data-column-id="party"]') || row.querySelector("td:nth-child(3)");
       const box = cell.getBoundingClientRect();
       const x = Math.round(box.left + box.width / 2), y = Math.round(box.top + box.height / 2);
       cell.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: x, clientY: y }));
       const tip = document.querySelector('[data-slot="row-alert-tooltip"]');
       const r = tip.getBoundingClientRect();
       return { x, y, centre: r.left + r.width / 2, bottom: r.bottom, shown: getComputedStyle(tip).display, text: tip.textContent };`,
      [zoom],
    );
    assert.ok(placed, "an alerted row is shown");
    assert.equal(placed.shown, "block", `zoom ${zoom}`);
    assert.match(placed.text, /^(PDC entry not made|Cheque realized|Bank entry done|Cheque date passed)/);
    assert.ok(Math.abs(placed.centre - placed.x) <= 1.5, `zoom ${zoom}: centre ${placed.centre} vs ${placed.x}`);
    assert.ok(Math.abs(placed.bottom - (placed.y - 8)) <= 1.5, `zoom ${zoom}: bottom ${placed.bottom} vs ${placed.y - 8}`);
  }
});
