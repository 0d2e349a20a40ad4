// Where the real window draws its canvases. The test display's GL is Mesa's software rasteriser,
// so with no override the program draws canvases on the CPU: pixel for pixel as with
// VELK_RASTER=cpu, and unlike the GL path (VELK_RASTER=gpu), whose anti-aliasing differs. The
// renderer is asked while the web process starts, so this also shows that the choice reaches
// the web view it was made after.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { BINARY, Session, freshHome, startDisplay, startDriver } from "./harness.mjs";

const skip = existsSync(BINARY) ? false : `${BINARY} is not built`;

// A checksum of anti-aliased shapes drawn on a canvas of the first page.
const DRAW = `
  const c = document.createElement('canvas');
  c.width = 400; c.height = 300;
  document.body.appendChild(c);
  const g = c.getContext('2d');
  g.fillStyle = '#fff'; g.fillRect(0, 0, 400, 300);
  g.fillStyle = 'rgba(20,90,200,0.7)';
  for (let i = 0; i < 12; i++) { g.beginPath(); g.arc(30 + i * 31.3, 40 + (i % 5) * 47.7, 17.3 + i, 0, 6.2); g.fill(); }
  g.strokeStyle = '#c33'; g.lineWidth = 2.5;
  g.beginPath(); g.moveTo(3, 290); g.bezierCurveTo(100, 10, 300, 320, 397, 20); g.stroke();
  const d = g.getImageData(0, 0, 400, 300).data;
  let h = 0;
  for (let i = 0; i < d.length; i++) h = (h * 31 + d[i]) >>> 0;
  c.remove();
  return h;`;

/** The canvas checksum and the program's log, for one start with VELK_RASTER as given. */
async function drawWith(display, raster) {
  const home = freshHome();
  const logs = path.join(home.home, "logs");
  const driver = await startDriver(display, { ...home.env, VELK_LOG_DIR: logs, VELK_RASTER: raster });
  try {
    const session = await Session.create(driver.url);
    try {
      const sum = await session.execute(DRAW);
      const log = readdirSync(logs).map((f) => readFileSync(path.join(logs, f), "utf8")).join("");
      return { sum, log };
    } finally {
      await session.delete();
    }
  } finally {
    await driver.stop();
    await home.remove();
  }
}

test("under a software GL renderer canvases are drawn on the CPU, as VELK_RASTER=cpu draws them", { skip }, async () => {
  const display = await startDisplay();
  try {
    const chosen = await drawWith(display.display, undefined);
    const cpu = await drawWith(display.display, "cpu");
    const gpu = await drawWith(display.display, "gpu");
    assert.match(chosen.log, /Web view raster: GL renderer ".*" is a software rasteriser: rasterising on the CPU/);
    assert.notEqual(cpu.sum, gpu.sum, "the two paths draw alike here: this display cannot tell them apart");
    assert.equal(chosen.sum, cpu.sum);
  } finally {
    display.stop();
  }
});
