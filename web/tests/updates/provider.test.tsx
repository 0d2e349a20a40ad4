import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { connection, native, resetFakes, server, toasts } from "./fakes";

import { UpdateProvider, useAppUpdate, type AppUpdate } from "@/components/updates";
import { AppLogger } from "@/lib/logger";

let hook: AppUpdate;
function Probe() {
  hook = useAppUpdate();
  return null;
}

async function mount() {
  render(
    <UpdateProvider>
      <Probe />
    </UpdateProvider>,
  );
  await act(async () => {});
}

const announce = async (detail: unknown) =>
  act(async () => {
    window.dispatchEvent(new CustomEvent("APP_UPDATE_AVAILABLE", { detail }));
  });

const release = (version: string, extra: Record<string, unknown> = {}) => ({
  platform: "linux",
  version,
  file: { name: `VELK-${version}.run`, size: 2048, sha256: "ab".repeat(32) },
  ...extra,
});

// A download the test answers when it likes.
function heldDownload() {
  let answer!: (path: string) => void;
  let refuse!: (text: string) => void;
  native.downloadUpdate.mockImplementationOnce(
    () =>
      new Promise<string>((resolve, reject) => {
        answer = resolve;
        refuse = reject;
      }),
  );
  return { answer: (p: string) => act(async () => answer(p)), refuse: (t: string) => act(async () => refuse(t)) };
}

beforeEach(() => {
  vi.clearAllMocks();
  resetFakes();
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("announcements", () => {
  it.each([
    ["a newer release", release("3.3.0"), "available"],
    ["another platform", release("3.3.0", { platform: "win32" }), "idle"],
    ["the running version", release("3.2.8"), "idle"],
    ["an older version", release("3.2.7"), "idle"],
    ["a pre-release of a newer version", release("3.3.0-beta.1"), "available"],
    ["a version out of pattern", release("3.3"), "idle"],
  ])("%s leaves the prompt %s", async (_name, detail, status) => {
    await mount();
    await announce(detail);
    expect(hook.status).toBe(status);
  });

  it("acts on the same announcement once and ignores one before the identity is known", async () => {
    let identify!: (v: unknown) => void;
    native.getUpdaterInfo.mockImplementationOnce(() => new Promise((r) => (identify = r)));
    await mount();
    await announce(release("3.3.0"));
    expect(hook.status).toBe("idle");
    await act(async () => identify({ ...native.info }));
    await announce(release("3.3.0"));
    expect(hook.status).toBe("available");
    native.downloadUpdate.mockReturnValue(new Promise(() => {}));
    await act(async () => hook.download());
    await announce(release("3.3.0"));
    expect(hook.status).toBe("downloading");
    expect(vi.mocked(AppLogger.info).mock.calls.filter(([m]) => String(m).startsWith("[Updater] Offering"))).toHaveLength(1);
  });

  it("drops a malformed announcement with a warning", async () => {
    await mount();
    await announce({ ...release("3.3.0"), file: { name: "../x", size: 1, sha256: "ab" } });
    expect(hook.status).toBe("idle");
    expect(AppLogger.warn).toHaveBeenCalledWith("[Updater] Ignoring malformed update announcement");
  });
});

describe("download", () => {
  it("follows progress to ready and asks for the encoded address", async () => {
    await mount();
    await announce(release("3.3.0", { file: { name: "VELK 3.3.0.run", size: 2048, sha256: "ab" } }));
    const held = heldDownload();
    await act(async () => hook.download());
    expect(hook.status).toBe("downloading");
    expect(native.downloadUpdate).toHaveBeenCalledWith({
      fileName: "VELK 3.3.0.run",
      downloadUrl: "http://127.0.0.1:4000/downloads/VELK%203.3.0.run",
      expectedSha256: "ab",
      expectedSize: 2048,
    });
    await act(async () => native.progress!({ file_name: "other.run", downloaded: 9, total: 10 }));
    expect(hook.progress).toBe(0);
    await act(async () => native.progress!({ file_name: "VELK 3.3.0.run", downloaded: 512, total: 2048 }));
    expect(hook.progress).toBe(0.25);
    await held.answer("/u/VELK 3.3.0.run");
    expect(hook).toMatchObject({ status: "ready", progress: 1, installerPath: "/u/VELK 3.3.0.run" });
    expect(toasts.success).toHaveBeenCalledWith("VELK v3.3.0 downloaded", { description: "One click to install." });
  });

  it("ignores the answer of a download overtaken by a newer offer", async () => {
    await mount();
    await announce(release("3.3.0"));
    const held = heldDownload();
    await act(async () => hook.download());
    await announce(release("3.4.0"));
    expect(hook).toMatchObject({ status: "available", update: { version: "3.4.0" } });
    await held.answer("/u/VELK-3.3.0.run");
    expect(hook).toMatchObject({ status: "available", installerPath: null });
  });

  it("shows a refusal and downloads again on retry", async () => {
    await mount();
    await announce(release("3.3.0"));
    const held = heldDownload();
    await act(async () => hook.download());
    await held.refuse("Downloaded installer failed integrity check (SHA-256 mismatch). Deleted.");
    expect(hook).toMatchObject({ status: "error", error: "Downloaded installer failed integrity check (SHA-256 mismatch). Deleted." });
    native.downloadUpdate.mockResolvedValueOnce("/u/x");
    await act(async () => hook.retry());
    expect(hook.status).toBe("ready");
  });

  it("without a server address says so", async () => {
    await mount();
    await announce(release("3.3.0"));
    connection.base = null;
    await act(async () => hook.download());
    expect(hook).toMatchObject({ status: "error", error: "Not connected to the server." });
    expect(native.downloadUpdate).not.toHaveBeenCalled();
  });
});

describe("silent mode", () => {
  it.each([
    ["over wss://", "wss://s/ws", "https://s", "downloading"],
    ["with an https:// download", "ws://s/ws", "https://s", "downloading"],
    ["over plain ws:// and http://", "ws://s/ws", "http://s", "available"],
  ])("an announcement %s (%s, %s) leaves the prompt %s", async (_name, ws, base, status) => {
    native.info.silentUpdate = true;
    connection.wsUrl = ws;
    connection.base = base;
    native.downloadUpdate.mockReturnValue(new Promise(() => {}));
    await mount();
    await announce(release("3.3.0"));
    expect(hook.status).toBe(status);
  });
});

describe("dismiss and the manual check", () => {
  it("snoozes a version for 24 hours but offers a newer one", async () => {
    await mount();
    await announce(release("3.3.0"));
    act(() => hook.dismiss());
    expect(hook.status).toBe("idle");
    await announce(release("3.3.0"));
    expect(hook.status).toBe("idle");
    vi.setSystemTime(Date.now() + 86_400_000);
    await announce(release("3.3.0"));
    expect(hook.status).toBe("available");
    act(() => hook.dismiss());
    await announce(release("3.3.1"));
    expect(hook.update?.version).toBe("3.3.1");
  });

  it("offers even a snoozed version and clears the snooze", async () => {
    await mount();
    await announce(release("3.3.0"));
    act(() => hook.dismiss());
    server.getUpdateInfo.mockResolvedValue({ update_available: true, latest_version: "3.3.0", platform: "linux", file: release("3.3.0").file });
    await act(async () => hook.checkNow());
    expect(server.getUpdateInfo).toHaveBeenCalledWith("linux", "3.2.8");
    expect(hook).toMatchObject({ status: "available", checking: false });
    expect(localStorage.getItem("velk-update-snooze")).toBeNull();
    expect(toasts.success).toHaveBeenCalledWith("VELK v3.3.0 is available", { description: "Click Update to download it." });
  });

  it.each([
    ["an older version", { update_available: true, latest_version: "3.1.0", platform: "linux", file: release("3.1.0").file }],
    ["another platform", { update_available: true, latest_version: "3.3.0", platform: "win32", file: release("3.3.0").file }],
    ["nothing", { update_available: false }],
  ])("a check that finds %s says up to date", async (_name, answer) => {
    await mount();
    server.getUpdateInfo.mockResolvedValue(answer);
    await act(async () => hook.checkNow());
    expect(hook.status).toBe("idle");
    expect(toasts.success).toHaveBeenCalledWith("You're up to date", { description: "VELK v3.2.8 is the latest." });
  });

  it("reports a failed check", async () => {
    await mount();
    server.getUpdateInfo.mockRejectedValue(new Error("Request timeout"));
    await act(async () => hook.checkNow());
    expect(toasts.error).toHaveBeenCalledWith("Update check failed: Request timeout");
    expect(hook.checking).toBe(false);
  });
});

describe("installing", () => {
  async function ready(silent: boolean) {
    native.info.silentUpdate = silent;
    connection.wsUrl = "wss://s/ws";
    native.downloadUpdate.mockResolvedValue("/u/VELK-3.3.0.run");
    await mount();
    await announce(release("3.3.0"));
    if (!silent) await act(async () => hook.download());
    expect(hook.status).toBe("ready");
  }

  it("installNow launches the verified installer and keeps ready on failure", async () => {
    await ready(false);
    native.launchInstaller.mockRejectedValueOnce("Installer failed integrity check and was not launched.");
    await act(async () => hook.installNow());
    expect(native.launchInstaller).toHaveBeenCalledWith("/u/VELK-3.3.0.run");
    expect(toasts.error).toHaveBeenCalledWith("Could not launch installer: Installer failed integrity check and was not launched.");
    expect(hook.status).toBe("ready");
  });

  // The silent switches only for an update that came over a channel the silent install trusts.
  it.each([
    ["configured silent, over ws:// and http://", ["/u/VELK-3.3.0.run", false], true, "ws://s/ws", "http://s"],
    ["configured silent, over wss://", ["/u/VELK-3.3.0.run"], true, "wss://s/ws", "https://s"],
    ["interactive, over ws:// and http://", ["/u/VELK-3.3.0.run", false], false, "ws://s/ws", "http://s"],
  ])("a clicked install %s launches with %j", async (_name, args, silent, ws, base) => {
    native.info.silentUpdate = silent;
    connection.wsUrl = ws;
    connection.base = base;
    native.downloadUpdate.mockResolvedValue("/u/VELK-3.3.0.run");
    await mount();
    await announce(release("3.3.0"));
    if (hook.status === "available") await act(async () => hook.download());
    expect(hook.status).toBe("ready");
    await act(async () => hook.installNow());
    expect(native.launchInstaller.mock.calls).toEqual([args]);
  });

  it("a silent install rereads the policy and refuses when it was switched off", async () => {
    await ready(true);
    native.info.silentUpdate = false;
    await act(async () => expect(hook.installReadySilently()).rejects.toThrow("Silent updates were disabled — install manually instead."));
    expect(native.launchInstaller).not.toHaveBeenCalled();
    expect(hook).toMatchObject({ status: "error", error: "Silent updates were disabled — install manually instead." });
  });

  it("a silent install launches once", async () => {
    await ready(true);
    let launched!: () => void;
    native.launchInstaller.mockImplementation(() => new Promise<null>((r) => (launched = () => r(null))));
    await act(async () => {
      void hook.installReadySilently();
      void hook.installReadySilently();
    });
    await act(async () => launched());
    expect(native.launchInstaller).toHaveBeenCalledTimes(1);
    expect(native.notify.mock.calls).toEqual([
      ["VELK update ready", "Version 3.3.0 will install after 15 minutes without activity."],
      ["VELK updating", "Installing v3.3.0 — the app will restart shortly."],
    ]);
  });
});

it("useAppUpdate outside a provider throws", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  expect(() => render(<Probe />)).toThrow("useAppUpdate must be used within UpdateProvider");
});
