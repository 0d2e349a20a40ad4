import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  logs: {} as Record<string, unknown[]>,
  api: {
    getAuditLogs: vi.fn((_kind: string, id: unknown) => Promise.resolve(h.logs[String(id)] ?? [])),
    formatError: (e: unknown) => String(e),
  },
}));
vi.mock("@/lib/server-api", () => h.api);
vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), success: vi.fn() }) }));

import { createHistoriesOff, HistoriesOffContext } from "@/components/record-table/histories-off";
import { CellHistoryPopover, HISTORY_DELAY_MS } from "@/components/record-table/history/cell-history-popover";

const change = (id: string, field: string) => ({ id, action: "UPDATE", diff: { [field]: { old: 1, new: 2 } }, createdAt: "2026-01-05T10:00:00" });

function Cell({ id, disabled = false }: { id: string; disabled?: boolean }) {
  return (
    <CellHistoryPopover entityType="BANK_PAYMENT" entityId={id} field="amount" isDisabled={disabled}>
      <span data-testid="content">{id}</span>
    </CellHistoryPopover>
  );
}

const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(HISTORY_DELAY_MS + 10)));
const icons = () => screen.queryAllByTestId("history-icon").length;

beforeEach(() => {
  vi.useFakeTimers();
  h.logs = { "1": [change("a1", "amount")], "2": [], "3": [change("a3", "amount")] };
});
afterEach(() => vi.useRealTimers());

describe("a cell's history", () => {
  // A cell's content is drawn once: the history wraps it without building it again.
  it("keeps the content's element when enabled, when its history arrives and when its row moves to another record", async () => {
    const view = render(<Cell id="1" disabled />);
    const content = screen.getByTestId("content");
    await settle();
    expect(icons()).toBe(0);

    view.rerender(<Cell id="1" />);
    await settle();
    expect(icons()).toBe(1);
    expect(screen.getByTestId("content")).toBe(content);

    // Another record without history: no icon, none of the first record's entries.
    view.rerender(<Cell id="2" />);
    expect(icons()).toBe(0);
    await settle();
    expect(icons()).toBe(0);
    expect(screen.getByTestId("content")).toBe(content);

    view.rerender(<Cell id="3" />);
    await settle();
    expect(icons()).toBe(1);
    expect(screen.getByTestId("content")).toBe(content);

    view.rerender(<Cell id="3" disabled />);
    expect(icons()).toBe(0);
    expect(screen.getByTestId("content")).toBe(content);
  });

  it("is off while its table edits a row: the icon hides, a cell shown meanwhile fetches only once the edit ends", async () => {
    h.logs = { "5": [change("a5", "amount")], "6": [change("a6", "amount")] };
    const table = createHistoriesOff();
    const cells = (ids: string[]) => <HistoriesOffContext.Provider value={table}>{ids.map((id) => <Cell key={id} id={id} />)}</HistoriesOffContext.Provider>;
    const fetched = () => h.api.getAuditLogs.mock.calls.map((c) => String(c[1]));
    const view = render(cells(["5"]));
    await settle();
    expect(icons()).toBe(1);

    act(() => table.set(true));
    expect(icons()).toBe(0);
    view.rerender(cells(["5", "6"]));
    await settle();
    expect(icons()).toBe(0);
    expect(fetched()).not.toContain("6");

    act(() => table.set(false));
    expect(icons()).toBe(1);
    await settle();
    expect(icons()).toBe(2);
    expect(fetched()).toContain("6");
  });

  it("an answer for the record the row has left changes nothing", async () => {
    let answer!: (log: unknown[]) => void;
    h.api.getAuditLogs.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const view = render(<Cell id="9" />);
    await settle();
    view.rerender(<Cell id="2" />);
    await act(async () => answer([change("a9", "amount")]));
    await settle();
    expect(icons()).toBe(0);
  });
});
