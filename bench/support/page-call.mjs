// Work in the real window's page that may outlast a WebDriver call (each ends after 30 s): the
// call starts the work and returns at once, then short calls collect the answer once it is there.

/**
 * A function that runs `body` (an expression, `arguments` being `args`) in the page and answers
 * its value, or throws its error.
 * @param {{ execute: (script: string, args?: unknown[]) => Promise<any> }} session
 */
export function pageCaller(session) {
  return async (body, args = []) => {
    const token = await session.execute(
      `const token = (window.__benchCalls = (window.__benchCalls ?? 0) + 1);
       const results = (window.__benchResults ??= {});
       Promise.resolve().then(() => ${body}).then((v) => (results[token] = { v }), (e) => (results[token] = { e: String(e) }));
       return token;`,
      args,
    );
    for (let wait = 20; ; wait = Math.min(wait * 2, 500)) {
      await new Promise((r) => setTimeout(r, wait));
      const r = await session.execute(
        `const results = window.__benchResults; const r = results[arguments[0]]; delete results[arguments[0]]; return r ?? null;`,
        [token],
      );
      if (r?.e) throw new Error(r.e);
      if (r) return r.v;
    }
  };
}

/**
 * The real window on its login page with `scripts` run in order, and a caller (pageCaller) that
 * has started the benchmark host (`window.__bench.start()`).
 * @param {string[]} scripts
 */
export async function benchWindow(scripts) {
  const { startProgram, ORIGIN } = await import("../../tests/e2e/harness.mjs");
  const app = await startProgram();
  const { session } = app;
  await session.navigate(`${ORIGIN}/login`);
  // A fresh server has no administrator yet, so the login page offers to create one.
  await session.find("#pin, #adminName", 30000);
  const inject = `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`;
  for (const script of scripts) await session.execute(inject, [script]);
  const call = pageCaller(session);
  await call("window.__bench.start()", []);
  return { app, call };
}
