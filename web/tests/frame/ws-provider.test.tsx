import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { makeFakeClient } from "./fakes";

const h = vi.hoisted(() => ({
  client: null as unknown as ReturnType<typeof import("./fakes").makeFakeClient>,
  api: { getAppConfig: vi.fn(), getServerConnectionStatus: vi.fn() },
  logger: { info: vi.fn(), warn: vi.fn(), error: vi.fn(), debug: vi.fn() },
}));

vi.mock("@/lib/ws-client", () => ({
  get wsClient() {
    return h.client;
  },
}));
vi.mock("@/lib/server-api", () => ({ ...h.api, formatError: (e: unknown) => String(e) }));
vi.mock("@/lib/logger", () => ({ AppLogger: h.logger }));

import { WsProvider, useWs } from "@/components/frame/ws-provider";

function Child() {
  const { status, ready } = useWs();
  return <p>child ready={String(ready)} connected={String(status.connected)}</p>;
}

const URL_ = "ws://10.0.0.5:2577/ws";

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  h.client = makeFakeClient();
  h.api.getAppConfig.mockReset();
  h.api.getServerConnectionStatus.mockReset();
  Object.values(h.logger).forEach((f) => f.mockReset());
});

afterEach(() => {
  vi.useRealTimers();
});

function mount() {
  return render(
    <WsProvider>
      <Child />
    </WsProvider>,
  );
}

describe("WsProvider start-up schedule", () => {
  it.each([
    ["null", { server_url: null }],
    ["missing", {}],
    ["no configuration at all", null],
  ])("without a server address (%s) ends at once and asks nothing more", async (_name, config) => {
    h.api.getAppConfig.mockResolvedValue(config);
    mount();
    await advance(0);
    expect(screen.getByText(/child ready=true/)).toBeTruthy();
    expect(h.api.getServerConnectionStatus).not.toHaveBeenCalled();
    expect(h.client.connect).not.toHaveBeenCalled();
  });

  it("an empty server address is an address: the gate waits for the native side and connects with it", async () => {
    h.api.getAppConfig.mockResolvedValue({ server_url: "" });
    h.api.getServerConnectionStatus.mockResolvedValue({ connected: true });
    mount();
    await advance(500);
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(1);
    expect(h.client.connect).toHaveBeenCalledWith("");
    expect(screen.getByText(/child ready=true/)).toBeTruthy();
  });

  it("shows the address on the splash, asks once a second and connects 500 ms after the native side", async () => {
    h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
    h.api.getServerConnectionStatus
      .mockResolvedValueOnce({ connected: false })
      .mockResolvedValueOnce({ connected: false })
      .mockResolvedValue({ connected: true });
    mount();
    await advance(0);
    expect(screen.getByText("Connecting to server...")).toBeTruthy();
    expect(screen.getByText(URL_)).toBeTruthy();
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(1);
    await advance(999);
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(2);
    await advance(1000);
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(3);
    await advance(499);
    expect(h.client.connect).not.toHaveBeenCalled();
    await advance(1);
    expect(h.client.connect).toHaveBeenCalledWith(URL_);
    await advance(0);
    expect(screen.getByText(/child ready=true/)).toBeTruthy();
    expect(h.logger.info).toHaveBeenCalledTimes(1);
  });

  it("gives up after 15 questions and their waits, without connecting", async () => {
    h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
    h.api.getServerConnectionStatus.mockResolvedValue({ connected: false });
    mount();
    await advance(14_999);
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(15);
    expect(screen.queryByText(/child/)).toBeNull();
    await advance(1);
    expect(screen.getByText(/child ready=true/)).toBeTruthy();
    await advance(60_000);
    expect(h.api.getServerConnectionStatus).toHaveBeenCalledTimes(15);
    expect(h.client.connect).not.toHaveBeenCalled();
    expect(h.logger.warn).toHaveBeenCalledTimes(1);
  });

  it("does not ask the native side when the page client is already connected", async () => {
    h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
    h.client.setStatus({ connected: true, state: "connected" });
    mount();
    await advance(0);
    expect(screen.getByText(/connected=true/)).toBeTruthy();
    expect(h.api.getServerConnectionStatus).not.toHaveBeenCalled();
  });

  it("skips connect when the client connected during the 500 ms wait", async () => {
    h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
    h.api.getServerConnectionStatus.mockResolvedValue({ connected: true });
    mount();
    await advance(0);
    act(() => h.client.setStatus({ connected: true, state: "connected" }));
    await advance(500);
    expect(h.client.connect).not.toHaveBeenCalled();
    expect(screen.getByText(/child ready=true connected=true/)).toBeTruthy();
  });

  it.each([
    ["a rejected configuration read", () => h.api.getAppConfig.mockRejectedValue("config broken")],
    [
      "a rejected status question",
      () => {
        h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
        h.api.getServerConnectionStatus.mockRejectedValue("no state");
      },
    ],
    [
      "a rejected connect",
      () => {
        h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
        h.api.getServerConnectionStatus.mockResolvedValue({ connected: true });
        h.client.connect.mockRejectedValue(new Error("Authentication returned false"));
      },
    ],
  ])("logs %s as an auto-connect warning and opens the gate", async (_name, arrange) => {
    arrange();
    mount();
    await advance(600);
    expect(screen.getByText(/child ready=true/)).toBeTruthy();
    expect(h.logger.warn).toHaveBeenCalledWith("[WsProvider] Auto-connect failed:", expect.anything());
  });

  it("keeps the children after the connection drops later", async () => {
    h.api.getAppConfig.mockResolvedValue({ server_url: URL_ });
    h.api.getServerConnectionStatus.mockResolvedValue({ connected: true });
    h.client.connect.mockImplementation(async () => h.client.setStatus({ connected: true, state: "connected" }));
    mount();
    await advance(500);
    expect(screen.getByText(/connected=true/)).toBeTruthy();
    act(() => h.client.setStatus({ connected: false, state: "reconnecting" }));
    expect(screen.getByText(/child ready=true connected=false/)).toBeTruthy();
  });
});
