import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { connection, native, resetFakes, server, toasts } from "./fakes";

import { ApplicationUpdatesCard, UpdateBanner, UpdateProvider, UpdateRestartCountdown } from "@/components/updates";

const release = {
  platform: "linux",
  version: "3.3.0",
  file: { name: "VELK-3.3.0.run", size: 2 * 1024 * 1024, sha256: "ab".repeat(32) },
};

async function mount() {
  render(
    <UpdateProvider>
      <ApplicationUpdatesCard />
      <UpdateBanner />
      <UpdateRestartCountdown />
    </UpdateProvider>,
  );
  await act(async () => {});
}

const announce = () =>
  act(async () => {
    window.dispatchEvent(new CustomEvent("APP_UPDATE_AVAILABLE", { detail: release }));
  });
const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

beforeEach(() => {
  vi.clearAllMocks();
  resetFakes();
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("banner", () => {
  it("offers, follows and readies an update", async () => {
    let answer!: (p: string) => void;
    native.downloadUpdate.mockReturnValue(new Promise((r) => (answer = r)));
    await mount();
    expect(screen.queryByRole("status")).toBeNull();
    await announce();
    const pill = screen.getByRole("status");
    expect(pill.getAttribute("aria-label")).toBe("VELK v3.3.0 available — activate to download");
    expect(pill.textContent).toContain("v3.3.0 · 2.0 MB");
    expect(screen.getByText("VELK v3.3.0 is available (2.0 MB).")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTitle("Update VELK v3.3.0")));
    await act(async () => native.progress!({ file_name: "VELK-3.3.0.run", downloaded: 1024 * 1024, total: 2 * 1024 * 1024 }));
    expect(screen.getByRole("status").getAttribute("aria-label")).toBe("Downloading VELK v3.3.0, 50%");
    expect(screen.queryByLabelText("Dismiss update")).toBeNull();
    const ring = document.querySelector("[data-slot=update-ring]")!;
    expect(Number(ring.getAttribute("stroke-dashoffset"))).toBeCloseTo(Math.PI * 22);
    await act(async () => answer("/u/VELK-3.3.0.run"));
    expect(screen.getByRole("status").getAttribute("aria-label")).toBe("VELK v3.3.0 ready to install");
    await act(async () => fireEvent.click(screen.getByTitle("Install VELK v3.3.0")));
    // Offered over ws:// and http://: the installer's own prompts, whatever the configuration.
    expect(native.launchInstaller).toHaveBeenCalledWith("/u/VELK-3.3.0.run", false);
  });

  it("dismisses for a day", async () => {
    await mount();
    await announce();
    await act(async () => fireEvent.click(screen.getByLabelText("Dismiss update")));
    expect(screen.queryByRole("status")).toBeNull();
    expect(JSON.parse(localStorage.getItem("velk-update-snooze")!)).toEqual({ version: "3.3.0", until: Date.now() + 86_400_000 });
  });
});

describe("idle restart countdown", () => {
  async function silentlyReady() {
    native.info.silentUpdate = true;
    connection.wsUrl = "wss://s/ws";
    native.downloadUpdate.mockResolvedValue("/u/VELK-3.3.0.run");
    await mount();
    await announce();
  }

  it("counts after 15 idle minutes and installs at zero", async () => {
    await silentlyReady();
    await advance(899_000);
    expect(screen.queryByRole("timer")).toBeNull();
    await advance(1_000);
    expect(screen.getByRole("timer").getAttribute("aria-label")).toBe("VELK update ready. Restarting in 01:00 without interaction.");
    await advance(59_000);
    expect(screen.getByText("Restarting in 00:01")).toBeTruthy();
    expect(native.launchInstaller).not.toHaveBeenCalled();
    await advance(1_000);
    expect(native.launchInstaller).toHaveBeenCalledTimes(1);
    expect(native.launchInstaller).toHaveBeenCalledWith("/u/VELK-3.3.0.run");
  });

  it("activity closes it and starts the 15 minutes again", async () => {
    await silentlyReady();
    await advance(910_000);
    expect(screen.getByRole("timer")).toBeTruthy();
    await act(async () => fireEvent.keyDown(window, { key: "a" }));
    await advance(1_000);
    expect(screen.queryByRole("timer")).toBeNull();
    await advance(898_000);
    expect(screen.queryByRole("timer")).toBeNull();
    await advance(2_000);
    expect(screen.getByRole("timer")).toBeTruthy();
  });

  it("postpones for ten minutes with a fresh count", async () => {
    await silentlyReady();
    await advance(930_000);
    await act(async () => fireEvent.click(screen.getByText("Postpone 10m")));
    expect(screen.queryByRole("timer")).toBeNull();
    await advance(599_000);
    expect(screen.queryByRole("timer")).toBeNull();
    await advance(1_000);
    expect(screen.getByText("Restarting in 01:00")).toBeTruthy();
  });

  it("Restart now installs at once; a failure shows in the banner with a retry", async () => {
    await silentlyReady();
    await advance(900_000);
    native.launchInstaller.mockRejectedValueOnce("Installer failed integrity check and was not launched.");
    const button = screen.getByText("Restart now");
    await act(async () => {
      fireEvent.pointerDown(button);
      fireEvent.click(button);
    });
    expect(native.launchInstaller).toHaveBeenCalledTimes(1);
    expect(toasts.error).toHaveBeenCalledWith("Could not start the update: Installer failed integrity check and was not launched.");
    expect(screen.queryByRole("timer")).toBeNull();
    expect(screen.getByRole("status").getAttribute("aria-label")).toBe(
      "Update download failed: Installer failed integrity check and was not launched.",
    );
  });

  it("never runs when the update came over plain ws:// and http://", async () => {
    native.info.silentUpdate = true;
    native.downloadUpdate.mockResolvedValue("/u/VELK-3.3.0.run");
    await mount();
    await announce();
    await act(async () => fireEvent.click(screen.getByTitle("Update VELK v3.3.0")));
    await advance(1_000_000);
    expect(screen.queryByRole("timer")).toBeNull();
    expect(native.launchInstaller).not.toHaveBeenCalled();
  });
});

describe("settings card", () => {
  it("saves the silent switch with the other values unchanged", async () => {
    await mount();
    expect(screen.getByText(/Currently on v3\.2\.8\./)).toBeTruthy();
    const box = screen.getByRole("checkbox");
    expect(box.getAttribute("data-state")).toBe("unchecked");
    await act(async () => fireEvent.click(box));
    expect(server.saveAppConfig).toHaveBeenCalledWith("ws://s/ws", "/db", null, null, true);
    expect(box.getAttribute("data-state")).toBe("checked");
    expect(toasts.success).toHaveBeenCalledWith("Silent auto-updates enabled", expect.anything());
  });

  it("keeps the box as it was when the save fails", async () => {
    server.saveAppConfig.mockRejectedValue("Failed to write config");
    await mount();
    await act(async () => fireEvent.click(screen.getByRole("checkbox")));
    expect(screen.getByRole("checkbox").getAttribute("data-state")).toBe("unchecked");
    expect(toasts.error).toHaveBeenCalledWith("Failed to write config");
    expect(screen.getByRole("checkbox").hasAttribute("disabled")).toBe(false);
  });

  it("checks for updates", async () => {
    server.getUpdateInfo.mockResolvedValue({ update_available: false });
    await mount();
    await act(async () => fireEvent.click(screen.getByText("Check for updates")));
    expect(toasts.success).toHaveBeenCalledWith("You're up to date", { description: "VELK v3.2.8 is the latest." });
  });
});
