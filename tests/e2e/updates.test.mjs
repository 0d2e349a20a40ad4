// An update in the real window: the server announces a release, the banner offers it, the
// download shows its progress, and installing starts the (fake) installer and ends the program
// with exit code 0.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { BINARY, ORIGIN, Session, createFirstAdmin, enterPin, freshHome, saveShot, startDisplay, startDriver, startServer } from "./harness.mjs";

const skip = existsSync(BINARY) ? false : `${BINARY} is not built`;
let server, display, home, driver, session, dir;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A shell's `echo ... > file` makes the file before it writes the line: the text, once there.
async function writtenText(file, ms) {
  for (let waited = 0; waited < ms; waited += 100) {
    const text = existsSync(file) ? readFileSync(file, "utf8").trim() : "";
    if (text !== "") return text;
    await sleep(100);
  }
  return existsSync(file) ? readFileSync(file, "utf8").trim() : "";
}

before(async () => {
  if (skip) return;
  dir = mkdtempSync(path.join(os.tmpdir(), "velk-update-e2e-"));
  // The program through a wrapper that records how it ended.
  const wrapper = path.join(dir, "velk-web");
  writeFileSync(wrapper, `#!/bin/sh\n"${BINARY}" "$@"\necho $? > "${dir}/exit-status"\n`);
  chmodSync(wrapper, 0o755);
  server = await startServer();
  display = await startDisplay();
  home = freshHome();
  home.env.VELK_SERVER_URL = `ws://127.0.0.1:${server.port}/ws`;
  driver = await startDriver(display.display, home.env);
  session = await Session.create(driver.url, ["--automation"], wrapper);
});

after(async () => {
  await Promise.race([session?.delete().catch(() => {}), sleep(5000)]);
  await driver?.stop();
  display?.stop();
  await home?.remove();  // waits for the web view's helper processes, which outlive the program
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const label = () => session.execute(`return document.querySelector('[data-slot="update-banner"]')?.getAttribute("aria-label") ?? null`);

test("an announced update is downloaded with progress and installed, and the program exits 0", { skip, timeout: 120000 }, async () => {
  await session.navigate(`${ORIGIN}/`);
  await createFirstAdmin(session, "Mira", "1357");
  await enterPin(session, "1357");

  // The fake installer records its arguments; padding makes the download take a second or two.
  const ran = path.join(dir, "installer-ran");
  const script = `#!/bin/sh\necho "args:$*" > "${ran}"\nexit 0\n#${"x".repeat(600_000)}\n`;
  const name = "VELK-3.3.0-linux.run";
  await session.execute(`window.__progress = [];
    window.__VELK__.listen("UPDATE_DOWNLOAD_PROGRESS", (e) => window.__progress.push(e.payload));`);
  await server.control("download-mode", { name, mode: { throttleBps: 400_000 } });
  const published = await server.control("release", {
    name,
    base64: Buffer.from(script).toString("base64"),
    version: "3.3.0",
    platform: "linux",
    push: true,
  });
  assert.ok(published.pushed >= 1);

  await session.waitFor(async () => (await label()) === "VELK v3.3.0 available — activate to download", "the offer", 15000);
  await session.execute(`document.querySelector('[title="Update VELK v3.3.0"]').click()`);
  await session.waitFor(async () => /^Downloading VELK v3\.3\.0, \d+%$/.test((await label()) ?? ""), "the download", 5000);
  await saveShot(session, "update-downloading.png");
  await session.waitFor(async () => (await label()) === "VELK v3.3.0 ready to install", "the verified installer", 30000);

  await saveShot(session, "update-ready.png");
  const progress = await session.execute("return window.__progress");
  assert.ok(progress.length >= 3, `progress events: ${JSON.stringify(progress)}`);
  assert.deepEqual(progress.at(-1), { file_name: name, downloaded: published.file.size, total: published.file.size });
  assert.ok(progress.every((p, i) => i === 0 || p.downloaded >= progress[i - 1].downloaded));

  // Installing ends the program; the page may never see the answer.
  await session.execute(`document.querySelector('[title="Install VELK v3.3.0"]').click()`).catch(() => {});
  assert.equal(await writtenText(path.join(dir, "exit-status"), 10000), "0");
  assert.equal(await writtenText(ran, 5000), "args:");
});
