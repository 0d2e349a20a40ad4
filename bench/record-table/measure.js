// Runs inside the page (Chromium or the real window): times the record table and the floor on
// the fixture's benchmark host. Each step ends when the DOM shows the result and is laid out.
window.__bench = (() => {
  const T = () => window.velkTable;
  const q = (s) => document.querySelector(s);
  const waitFor = (cond, timeoutMs = 120000) =>
    new Promise((resolve, reject) => {
      if (cond()) return resolve();
      const timer = setTimeout(() => {
        mo.disconnect();
        reject(new Error("timed out"));
      }, timeoutMs);
      const mo = new MutationObserver(() => {
        if (cond()) {
          mo.disconnect();
          clearTimeout(timer);
          resolve();
        }
      });
      mo.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    });
  const settle = () => new Promise((r) => setTimeout(r, 30));
  const firstRowId = () => q("tbody tr[data-row-id]")?.getAttribute("data-row-id") ?? null;
  const textOf = (s) => q(s)?.textContent ?? null;
  async function timed(action, cond) {
    // The marks let a trace find the timed span (bench/record-table/cpu.mjs).
    performance.mark("bench-step-start");
    const start = performance.now();
    action();
    await waitFor(cond);
    document.body.getBoundingClientRect();
    void document.body.offsetHeight;
    const ms = performance.now() - start;
    performance.mark("bench-step-end");
    return ms;
  }
  function type(text) {
    const input = q('input[aria-label="Search table"]');
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  const nextButton = () => [...document.querySelectorAll("button")].find((b) => b.textContent.includes("Go to next page"));
  return {
    start() {
      T().benchStart();
      return waitFor(() => q('[data-slot="bench-host"]') !== null, 30000);
    },
    generate(n) {
      T().benchGenerate(n);
    },
    // One step per call, so that no single WebDriver call runs for long.
    async hide() {
      T().benchShow(null);
      await waitFor(() => !q("tbody tr[data-row-id]"));
      await settle();
    },
    async first(kind, pageSize) {
      const ms = await timed(() => T().benchShow(kind, pageSize), () => q("tbody tr[data-row-id]") !== null);
      await new Promise((r) => setTimeout(r, 200));
      return { ms, pageSize: Number(q('[data-slot="record-table-box"]')?.dataset.pageSize ?? pageSize) };
    },
    async search() {
      const count = textOf('[data-slot="search-count"]');
      const ms = await timed(() => type("Falcon"), () => textOf('[data-slot="search-count"]') !== count);
      await settle();
      const countNow = textOf('[data-slot="search-count"]');
      type("");
      await waitFor(() => textOf('[data-slot="search-count"]') !== countNow);
      await settle();
      return ms;
    },
    async page() {
      const page = textOf('[data-slot="page-text"]');
      const ms = await timed(() => nextButton().click(), () => textOf('[data-slot="page-text"]') !== page);
      await settle();
      return ms;
    },
    async sort() {
      const top = firstRowId();
      return timed(() => q('th[data-column-id="amount"] [data-slot="column-label"]').click(), () => firstRowId() !== top);
    },
  };
})();
