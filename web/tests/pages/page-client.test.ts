// @vitest-environment node
// The real client in Chromium against the test server over loopback.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchBrowser, openClientPage, startServer, type TestServer } from '../support/browser';

let server: TestServer;
let browser: Browser;
let page: Page;

type Velk = { api: any; wsClient: any };
const velk = () => (window as unknown as { velk: Velk }).velk;

beforeAll(async () => {
  server = await startServer({ seed: true });
  browser = await launchBrowser();
  page = await openClientPage(browser, server);
}, 60000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe('page client in Chromium', () => {
  it('probes a bare host (https, then http), authenticates and signs in', async () => {
    const status = await page.evaluate(async (host) => {
      const { wsClient } = (window as any).velk;
      await wsClient.connect(host);
      return wsClient.status;
    }, `127.0.0.1:${server.port}`);
    expect(status).toEqual({ connected: true, url: `ws://127.0.0.1:${server.port}/ws`, error: null, state: 'connected' });
    expect(server.connections()[0]).toMatchObject({ appVersion: '3.2.8', platform: 'linux' });

    const user = await page.evaluate(() => (window as any).velk.api.login('1234'));
    expect(user).toMatchObject({ name: 'Admin', role: 'ADMIN' });
    const stored = await page.evaluate(() => localStorage.getItem('velk:session'));
    expect(JSON.parse(stored!)).toEqual({ token: user.sessionToken, url: `ws://127.0.0.1:${server.port}/ws` });
  });

  it('sends data commands with client_id last and answers their results', async () => {
    const [rows, clientId] = await page.evaluate(async () => [await (window as any).velk.api.getBankPayments(new Date().getFullYear()), (window as any).velk.api.CLIENT_ID]);
    expect(rows).toHaveLength(server.recordStore.list('BANK_PAYMENT', new Date().getFullYear()).length);
    expect(server.received({ command: 'get_bank_payments' }).at(-1)!.raw).toMatch(new RegExp(`"params":\\{"year":\\d{4},"client_id":"${clientId}"\\}\\}$`));
  });

  it('turns pushes into window events and survives frames it cannot read', async () => {
    await page.evaluate(() => window.addEventListener('DATA_CHANGED', (e) => ((window as any).__got = (e as CustomEvent).detail)));
    server.sendRaw('binary', { binary: true });
    server.sendRaw('not json');
    server.push('DATA_CHANGED', { type: 'BANK_PAYMENT', action: 'update', id: 1, client_id: 'other' });
    await page.waitForFunction(() => (window as any).__got !== undefined);
    expect(await page.evaluate(() => (window as any).__got)).toEqual({ type: 'BANK_PAYMENT', action: 'update', id: 1, client_id: 'other' });
    const warns = await page.evaluate(() => (window as any).__logs.filter((l: any) => l.level === 'warn').map((l: any) => l.message));
    expect(warns).toHaveLength(2);
    for (const w of warns) expect(w).toMatch(/^\[WSClient\] Failed to parse message: /);
    expect(await page.evaluate(() => (window as any).velk.api.checkAdmin())).toBe(true);
  });

  it('uploads over HTTP with a real multipart form', async () => {
    const path = await page.evaluate(() => (window as any).velk.api.uploadFile('scan 1.pdf', new Uint8Array([37, 80, 68, 70])));
    expect([...server.files.get(path)!.data]).toEqual([37, 80, 68, 70]);
    expect(server.files.get(path)!.originalName).toBe('scan 1.pdf');
  });

  it('reconnects after a loss and resumes the signed-in user', async () => {
    server.drop();
    await page.waitForFunction(() => (window as any).velk.wsClient.status.state !== 'connected');
    const user = await page.evaluate(async () => {
      const { api } = (window as any).velk;
      return api.getCurrentUser();
    });
    expect(user).toMatchObject({ name: 'Admin' });
    expect(server.received({ command: 'auth' }).at(-1)!.params).toHaveProperty('session_token');
  });
});
