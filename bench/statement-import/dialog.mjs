// The import dialog of the exported pages in Chromium, against the test server: a file chosen in
// the dialog's file input until its preview table shows its first lines and the frame after is
// drawn, and the longest task of the page's thread meanwhile (and in the second after, so work the
// preview leaves behind counts too). Shared by run.mjs and profile.mjs.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { connectedContext } from "../support/export-site.mjs";

// In the page: __armPreview() answers a promise of { ms, longest, tasks, send } for the next file
// chosen; send is the longest WebSocket send meanwhile (a task holding one lasts at least as long).
const IN_PAGE = String.raw`
const send = WebSocket.prototype.send;
WebSocket.prototype.send = function (data) {
  const t0 = performance.now();
  try { return send.call(this, data); } finally { window.__sends?.push(performance.now() - t0); }
};
window.__armPreview = () => new Promise((resolve, reject) => {
  window.__sends = [];
  const tasks = [];
  const lt = new PerformanceObserver((l) => tasks.push(...l.getEntries()));
  lt.observe({ type: "longtask" });
  let t0 = null;
  const onChange = (e) => { if (e.target?.dataset?.testid === "statement-file-input") t0 ??= performance.now(); };
  document.addEventListener("change", onChange, true);
  const shown = () => document.querySelector('[data-testid="statement-preview-table"] tbody tr:not([aria-hidden])') !== null;
  const failed = () => document.querySelector('[data-testid="statement-import-error"]')?.textContent;
  const timer = setTimeout(() => end(new Error("no preview within 120 s")), 120000);
  const end = (err, at) => {
    mo.disconnect();
    clearTimeout(timer);
    document.removeEventListener("change", onChange, true);
    if (err) return lt.disconnect(), reject(err);
    // Tasks of the second after the preview show count as well.
    setTimeout(() => {
      lt.disconnect();
      const mine = tasks.filter((t) => t.startTime + t.duration > t0);
      resolve({ ms: at - t0, longest: Math.max(0, ...mine.map((t) => t.duration)), send: Math.max(0, ...window.__sends), tasks: mine.map((t) => [Math.round(t.startTime - t0), Math.round(t.duration)]) });
    }, 1000);
  };
  const mo = new MutationObserver(() => {
    if (t0 === null) return;
    const f = failed();
    if (f) return end(new Error(f));
    if (!shown()) return;
    mo.disconnect();
    // Shown once the frame that holds it is drawn.
    requestAnimationFrame(() => setTimeout(() => end(null, performance.now()), 0));
  });
  mo.observe(document.body, { subtree: true, childList: true });
});`;

/** A signed-in page on the reconciliation page of `site`; answers the page, a run and a close. */
export async function dialogPage(browser, server, site) {
  const context = await connectedContext(browser, server.wsUrl);
  const p = await context.newPage();
  await p.goto(`${site.url}/bank-reconciliation`);
  await p.locator("#pin").fill("1234");
  await p.getByRole("button", { name: "Sign In" }).click();
  await p.getByRole("heading", { name: "Bank Reconciliation" }).waitFor();
  await p.evaluate(IN_PAGE);
  const dialog = p.getByTestId("statement-import-dialog");
  return {
    page: p,
    context,
    // The dialog opened, the file chosen and the preview awaited; the dialog closed after.
    async run(name, bytes) {
      // Chosen by its path, as the browser's picker hands a file over: the page reads it itself.
      const dir = mkdtempSync(path.join(os.tmpdir(), "velk-bench-dialog-"));
      const file = path.join(dir, name);
      writeFileSync(file, bytes);
      await p.getByRole("button", { name: "Import statement" }).click();
      await dialog.getByText("Drag & drop your statement here").waitFor();
      // Let the dialog's opening (and its spare worker's start) settle, as a user's choice would.
      await p.waitForTimeout(500);
      const result = p.evaluate("window.__armPreview()");
      let got;
      try {
        await p.getByTestId("statement-file-input").setInputFiles(file);
        got = await result;
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      return got;
    },
    close: () => context.close(),
  };
}
