// The payments page side of the page benchmark, shared by the timing run and the profiler: the
// year's payments, a signed-in page on the dashboard, and its steps, each answering its time in ms.
import { connectedContext, TIMER } from "../support/export-site.mjs";
import { bundleFixture, exportedCss, FIXTURE_BRIDGE } from "../../web/tests/record-table/fixture/bundle.mjs";
import { openSignedIn, serveBarePage } from "../../web/tests/support/bare-page.mjs";

export const YEAR = new Date().getFullYear();

const PARTIES = ["Acme Supplies", "City Power", "Etisalat", "Al Futtaim Trading LLC", "Tata Steel Ltd"];
export function payments(n) {
  return Array.from({ length: n }, (_, i) => {
    const id = i + 1;
    const day = `${YEAR}-${String((i % 12) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}T00:00:00.000Z`;
    return {
      id, year: YEAR, slNo: id, pvNo: String(10000 + id), paymentType: ["CHEQUE", "TT", "CASH"][i % 3], pvDate: day,
      chequeNo: String(100000 + id), chequeDate: day, ref: `INV-${id}`, favoredTo: PARTIES[i % PARTIES.length],
      description: `Invoice ${id}`, amount: 100 + id * 10.5, status: "PENDING", pdcEntry: "", bankEntry: "", bankReconciled: "",
      documents: [], createdAt: day, updatedAt: day,
    };
  });
}

/** The administrator ("1234") and `n` payments of this year, on the test server. */
export async function seedPayments(server, n) {
  await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
  await server.control("records", { kind: "BANK_PAYMENT", records: payments(n) });
}

// Marks the moment the page has handled the server's reply to a watched command: the socket's
// handler has run, and so has what it posted to run next (React's drawing is posted the same way).
// The mark is an attribute of the body, so that a timer's MutationObserver looks again.
const REPLY_WATCH = `(() => {
  const watch = { command: null, id: null, replied: 0 };
  window.__replyWatch = watch;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    send(data) {
      if (watch.command && typeof data === "string" && data.includes(\`"command":"\${watch.command}"\`)) watch.id = JSON.parse(data).id;
      super.send(data);
    }
    set onmessage(fn) {
      super.onmessage = (ev) => {
        fn(ev);
        if (watch.id === null || typeof ev.data !== "string" || !ev.data.includes(JSON.stringify(watch.id))) return;
        let frame;
        try { frame = JSON.parse(ev.data); } catch { return; }
        if (frame.id !== watch.id) return;
        watch.id = null;
        const ch = new MessageChannel();
        ch.port1.onmessage = () => { watch.replied++; document.body.setAttribute("data-bench-replied", String(watch.replied)); };
        ch.port2.postMessage(0);
      };
    }
    get onmessage() { return super.onmessage; }
  };
})();`;

/**
 * The first row's STATUS changed in its cell: the list opened and the new value highlighted,
 * untimed, then Enter on it, timed until the cell shows it and the server's reply to the update
 * has been handled. The page shows the change at once and the reply confirms it; the bare table
 * shows it when the server's DATA_CHANGED arrives.
 */
export async function statusEdit(p) {
  const row = await p.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
  const status = p.locator(`tr[data-row-id="${row}"] td[data-column-id="status"] [role="combobox"]`);
  const next = (await status.textContent()) === "COMPLETED" ? "PENDING" : "COMPLETED";
  await status.click();
  const option = p.getByRole("option", { name: next });
  await option.hover();
  await p.waitForFunction((next) => document.querySelector('[role="option"][data-highlighted]')?.textContent === next, next);
  return p.evaluate(
    ([row, next]) => {
      const watch = window.__replyWatch;
      watch.command = "update_bank_payment";
      const replied = watch.replied;
      const option = document.querySelector('[role="option"][data-highlighted]');
      return window.__timeUntil(
        () => option.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
        () => watch.replied > replied && document.querySelector(`tr[data-row-id="${row}"] td[data-column-id="status"]`)?.textContent === next,
      );
    },
    [row, next],
  );
}

/** A signed-in payments page on the dashboard, with its steps. */
export async function paymentsSide(browser, server, site) {
  const context = await connectedContext(browser, server.wsUrl);
  await context.addInitScript(REPLY_WATCH);
  const p = await context.newPage();
  await p.goto(`${site.url}/login`);
  await p.locator("#pin").fill("1234");
  await p.getByRole("button", { name: "Sign In" }).click();
  await p.locator('[data-slot="navbar-user"]').waitFor();
  await p.evaluate(() => document.querySelector('a[href="/dashboard"]').click());
  await p.waitForURL(/\/dashboard/);
  let id = null;
  const side = {
    context,
    p,
    // From the dashboard's link to the first rows shown (the page: its loads, layout read and table).
    navigate: () =>
      p.evaluate(() => window.__timeUntil(() => document.querySelector('a[href="/bank-payments"]').click(), () => document.querySelector("tbody tr[data-row-id]") !== null)),
    // The first row's Ref opened in the inline row, untimed.
    async openRef() {
      id = await p.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
      await p.locator(`tr[data-row-id="${id}"] td[data-column-id="ref"]`).click();
      await p.locator('tr[data-slot="inline-row"] [data-field="ref"]').waitFor();
      // The pointer leaves the table: a cell under it would open its history, whose text joins the cell's.
      await p.mouse.move(0, 0);
    },
    // A new Ref (`text`) typed and shown, untimed (the bare table has no box to type into), then
    // Enter pressed: timed until the row has closed on the stored value.
    edit: (text) =>
      p.evaluate(
        async ([id, text]) => {
          const input = document.querySelector('tr[data-slot="inline-row"] [data-field="ref"]');
          window.__typeInto(input, text);
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          return window.__timeUntil(
            () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })),
            () => !document.querySelector('tr[data-slot="inline-row"]') && document.querySelector(`tr[data-row-id="${id}"] td[data-column-id="ref"]`)?.textContent === text,
          );
        },
        [id, text],
      ),
    // The first row's STATUS changed in its cell (see statusEdit).
    cellEdit: () => statusEdit(p),
    // Back to the dashboard, the table gone.
    async leave() {
      await p.evaluate(() => document.querySelector('a[href="/dashboard"]').click());
      await p.locator("tbody tr[data-row-id]").first().waitFor({ state: "detached" });
    },
  };
  // One visit first, long enough for the table to save its layout a second after it shows: a
  // returning user's page reads a stored layout and sends none back, where a first visit's save
  // would land in the middle of the timed steps.
  await side.navigate();
  await p.waitForTimeout(1500);
  await side.leave();
  return side;
}

/**
 * The bare record table beside the page: the fixture served by the test server, signed in, with
 * its steps. Its navigation is the list read and the table mounted (its cells saved through the
 * server, as the page's are); its cell edit the page's; its edit, as the fixture has no inline
 * row, the update call and the DATA_CHANGED merge.
 */
export async function bareSide(browser, server) {
  const html = `<!doctype html><meta charset="utf-8"><style>${exportedCss()}</style><body><script src="/fixture/fixture.js"></script></body>`;
  serveBarePage(server, "/fixture/", html, new Map([["fixture.js", await bundleFixture()]]));
  // As tall as the page's table: the page's header, title and toolbar take 123 px of its 900, so
  // both show 16 rows.
  const context = await browser.newContext({ viewport: { width: 1600, height: 777 } });
  const p = await context.newPage();
  await p.addInitScript(TIMER);
  await p.addInitScript(FIXTURE_BRIDGE);
  await p.addInitScript(REPLY_WATCH);
  await openSignedIn(p, `${server.url}/fixture/index.html`, "velkTable", server.wsUrl);
  return {
    context,
    p,
    navigate: () =>
      p.evaluate(
        (year) =>
          window.__timeUntil(
            () => window.velkTable.api.getBankPayments(year).then((list) => window.velkTable.mount({ records: list, saves: true })),
            () => document.querySelector("tbody tr[data-row-id]") !== null,
          ),
        YEAR,
      ),
    // The first row's description set to `text`, until the row shows it.
    async edit(text) {
      const id = await p.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
      return p.evaluate(
        ([id, text]) =>
          window.__timeUntil(
            () =>
              window.velkTable.api.updateBankPayment(Number(id), { description: text }).then((data) =>
                window.dispatchEvent(new CustomEvent("DATA_CHANGED", { detail: { type: "BankPayment", action: "update", data } })),
              ),
            () => document.querySelector(`tr[data-row-id="${id}"] td[data-column-id="description"]`)?.textContent === text,
          ),
        [id, text],
      );
    },
    // The first row's STATUS changed in its cell, as on the page (see statusEdit).
    cellEdit: () => statusEdit(p),
    unmount: () => p.evaluate(() => window.velkTable.unmount()),
  };
}
