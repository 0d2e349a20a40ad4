// @vitest-environment jsdom
// What an open row says of a save not sent while the connection was down: down, that it goes once
// the connection is back; back, while the row first reads what the server holds of the record,
// that the save waits for that read, however often Enter is pressed meanwhile; and once the read
// is done, the save is let go.
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => ({ warning: vi.fn(), info: vi.fn(), success: vi.fn(), error: vi.fn(), dismiss: vi.fn() }));
const connection = vi.hoisted(() => ({ back: [] as Array<() => void> }));
vi.mock("sonner", () => ({ toast: toasts }));
vi.mock("@/lib/server-api", () => ({ afterWrite: vi.fn(), whenConnected: (go: () => void) => void connection.back.push(go) }));
vi.mock("@/lib/use-write-settled", () => ({ useWriteSettled: () => {} }));
vi.mock("@/lib/writes/write-toast", () => ({ toastWriteError: vi.fn() }));

import { OPENED, type RowEvent, type RowState } from "@/lib/records/row";
import { useHeldSaves } from "@/components/record-row/use-held-saves";

const LABEL = "PV 4711";
const DOWN = `${LABEL} is not saved yet: the connection is down. It is sent once the connection is back.`;
const READING = `${LABEL} is not saved yet: the connection is back, and the page is reading what the server holds of it first. It is sent once that read is done.`;

// The note the row shows last, as the user reads it.
const shown = () => toasts.warning.mock.calls.at(-1)?.[1]?.description as string | undefined;

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  connection.back = [];
});

describe("a save not sent while the connection was down", () => {
  it.each([
    { enter: "pressed again while the connection is down", back: false, said: DOWN },
    { enter: "pressed again while the record is read back", back: true, said: READING },
  ])("Enter $enter: the row says $said", async ({ back, said }) => {
    let readDone!: () => void;
    const readBack = vi.fn(() => new Promise<void>((r) => (readDone = r)));
    const steps: RowEvent[] = [];
    const machine = { current: { ...OPENED, phase: "held", waiting: { close: true } } as RowState };
    const { result } = renderHook(() =>
      useHeldSaves({ machine, closed: { current: false }, changedNow: () => true, step: (e) => void steps.push(e), readBack }),
    );
    // The save's end: not sent, the connection being down; the row's state asks for its note.
    act(() => void result.current.offline(LABEL));
    result.current.tellWait();
    expect(shown()).toBe(DOWN);
    if (back) {
      act(() => connection.back.forEach((go) => go()));
      expect(readBack).toHaveBeenCalledTimes(1);
      // The note standing since the first Enter no longer says the connection is down.
      expect(shown()).toBe(READING);
    }
    // A second Enter: the row's state asks for the note again.
    result.current.tellWait();
    expect(shown()).toBe(said);
    expect(steps).toEqual([]);
    if (!back) return;
    // The read done, the save is let go of: the row's state decides whether it goes.
    await act(async () => readDone());
    expect(steps).toEqual([{ type: "settlement", changed: true, sent: [] }]);
  });
});
