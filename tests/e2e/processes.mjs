// The processes around the program under test: free ports, Xvfb with a window manager, and a
// fresh home that is removed once nothing runs in it any more.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { rm } from "node:fs/promises";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const BINARY = process.env.VELK_BINARY ?? path.join(ROOT, "build/velk-web");
export const ORIGIN = "velk://localhost";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

/** Xvfb on a free display, with openbox so windows can be maximized. */
export async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let buf = "";
    const t = setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
    xvfb.stdio[3].on("data", (d) => {
      buf += d;
      if (buf.includes("\n")) {
        clearTimeout(t);
        resolve(":" + buf.trim());
      }
    });
    xvfb.on("exit", () => reject(new Error("Xvfb exited")));
  });
  const wm = spawn("openbox", [], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  await sleep(300);
  return {
    display,
    stop() {
      wm.kill();
      xvfb.kill();
    },
  };
}

/** A fresh home with its own configuration and data folders. */
export function freshHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), "velk-e2e-"));
  return {
    home,
    env: {
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, ".config"),
      XDG_DATA_HOME: path.join(home, ".local/share"),
      XDG_CACHE_HOME: path.join(home, ".cache"),
    },
    remove: () => removeHome(home),
  };
}

/** Ids of the processes whose environment names `home` as HOME: the program and its web processes. */
export function processesOfHome(home) {
  const mark = `\0HOME=${home}\0`;
  const pids = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (("\0" + readFileSync(`/proc/${name}/environ`, "latin1")).includes(mark)) pids.push(Number(name));
    } catch {
      // gone already, or not ours to read
    }
  }
  return pids;
}

/**
 * Removes a home once nothing runs in it any more: the program's GPU and web processes outlive
 * the session by a moment and still write their caches, which makes a removal in the meantime
 * fail with ENOTEMPTY. Stragglers get a few seconds, then are killed.
 */
async function removeHome(home) {
  // One look for them is enough: nothing new starts in a home once the session is over.
  let pids = processesOfHome(home);
  const end = Date.now() + 5000;
  while ((pids = pids.filter(running)).length > 0) {
    if (Date.now() > end) {
      for (const pid of pids) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // exited meanwhile
        }
      }
    }
    await sleep(20);
  }
  await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
}

function running(pid) {
  try {
    const state = readFileSync(`/proc/${pid}/stat`, "latin1").replace(/^.*\) /s, "")[0];
    return state !== "Z" && state !== "X";
  } catch {
    return false;
  }
}

/** Stops a child process and resolves once it has exited. */
export function stopProcess(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return Promise.resolve();
  const exited = new Promise((resolve) => proc.once("exit", resolve));
  proc.kill();
  return exited;
}
