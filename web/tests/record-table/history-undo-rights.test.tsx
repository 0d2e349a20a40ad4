// Undo of a record's last change, and Redo of the change undone last, are offered as the activity
// feed offers them: to an administrator, and to another user only when that change is theirs (by
// id where the log carries one).
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  log: [] as unknown[],
  api: {
    getAuditLogs: vi.fn(() => Promise.resolve(h.log)),
    undoAction: vi.fn(),
    redoAction: vi.fn(),
    formatError: (e: unknown) => String(e),
  },
}));
vi.mock("@/lib/server-api", () => h.api);
vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), success: vi.fn() }) }));

import { CellHistoryPopover, HistoryColumnsContext, HistoryUserContext, pageHistoryCache, RecordHistoryDialog } from "@/components/record-table/history";
import type { FeedUser } from "@/lib/activity/labels";

const ADMIN = { id: 1, name: "Admin", role: "ADMIN" };
const CLERK = { id: 2, name: "Clerk", role: "USER" };
const at = (minute: number) => `2026-01-05T10:${String(minute).padStart(2, "0")}:00.000Z`;
const change = (changedBy: string, minute: number, more: Record<string, unknown> = {}) => ({
  id: `${changedBy}-${minute}`,
  action: "UPDATE",
  diff: { amount: { old: minute, new: minute + 1 } },
  createdAt: at(minute),
  changedBy,
  ...more,
});

async function buttonsShown(user: FeedUser | null, log: unknown[]) {
  h.log = log;
  render(
    <HistoryUserContext.Provider value={user}>
      <RecordHistoryDialog entityType="BANK_PAYMENT" entityId="7" isOpen onOpenChange={() => {}} />
    </HistoryUserContext.Provider>,
  );
  await waitFor(() => expect(screen.getAllByTestId("history-entry")).toHaveLength(log.length));
  return { undo: screen.queryByTitle("Undo last change") !== null, redo: screen.queryByTitle("Redo last change") !== null };
}

describe("the record history's Undo", () => {
  it.each([
    { case: "an administrator, another user's change", user: ADMIN, log: [change("Clerk", 2)], shown: true },
    { case: "a user, their own change", user: CLERK, log: [change("Clerk", 2), change("Admin", 1)], shown: true },
    { case: "a user, an administrator's change", user: CLERK, log: [change("Admin", 2), change("Clerk", 1)], shown: false },
    { case: "a user, the latest by time though listed after", user: CLERK, log: [change("Clerk", 1), change("Admin", 2)], shown: false },
    { case: "a user, their change after another's undo line", user: CLERK, log: [change("Admin", 3, { action: "UNDO" }), change("Clerk", 2)], shown: true },
    { case: "a user, another's change already undone", user: CLERK, log: [change("Admin", 3, { isUndone: true }), change("Clerk", 2)], shown: true },
    { case: "a renamed user, their change by id", user: { ...CLERK, name: "Clerk Two" }, log: [change("Clerk", 2, { userId: 2 })], shown: true },
    { case: "a user, a change by someone of the same name", user: CLERK, log: [change("Clerk", 2, { userId: 5 })], shown: false },
    { case: "a user not known yet", user: null, log: [change("Clerk", 2)], shown: false },
  ])("$case: shown $shown", async ({ user, log, shown }) => {
    expect((await buttonsShown(user, log)).undo).toBe(shown);
  });
});

// Where it is not offered as the change is another user's, the user is told whose it is.
describe("the record history says why Undo and Redo are not offered", () => {
  it.each([
    { case: "a user, an administrator's change", user: CLERK, log: [change("Admin", 2), change("Clerk", 1)], told: "Undo is off: the record's latest change is Admin's: only they or an administrator can undo it." },
    { case: "a user, an administrator's change undone", user: CLERK, log: [change("Admin", 2, { isUndone: true }), change("Clerk", 1)], told: "Redo is off: the record's latest change is Admin's: only they or an administrator can redo it." },
    { case: "a user, their own change", user: CLERK, log: [change("Clerk", 2), change("Admin", 1)], told: null },
    { case: "an administrator, another user's change", user: ADMIN, log: [change("Clerk", 2)], told: null },
  ])("$case", async ({ user, log, told }) => {
    await buttonsShown(user, log);
    expect(screen.queryByTestId("undo-off")?.textContent ?? null).toBe(told);
  });
});

describe("the record history acts only on a change it shows whole", () => {
  // A change partly in a column the user cannot see would take back what they were not shown.
  it.each([
    { case: "a change of a shown column", diff: { amount: { old: 1, new: 2 } }, off: false },
    { case: "a change of a shown and a hidden column", diff: { amount: { old: 1, new: 2 }, favoredTo: { old: "a", new: "b" } }, off: true },
  ])("$case: Undo off $off", async ({ diff, off }) => {
    h.log = [change("Admin", 3, { diff })];
    render(
      <HistoryUserContext.Provider value={ADMIN}>
        <RecordHistoryDialog entityType="BANK_PAYMENT" entityId="7" isOpen onOpenChange={() => {}} visibleFields={["amount"]} />
      </HistoryUserContext.Provider>,
    );
    await screen.findByTitle("Undo last change");
    await waitFor(() => expect(screen.queryByTestId("history-entry")).not.toBeNull());
    const text = screen.queryByTestId("undo-off")?.textContent ?? "";
    expect(text.includes("in a column you cannot see")).toBe(off);
    expect(text).not.toContain("Favored To");
  });
});

describe("the record history's Redo", () => {
  const undone = (who: string, minute: number) => change(who, minute, { isUndone: true });
  it.each([
    { case: "a user, nothing undone", user: CLERK, log: [change("Admin", 2)], shown: true },
    { case: "a user, their own change undone", user: CLERK, log: [undone("Clerk", 2), change("Admin", 1)], shown: true },
    { case: "a user, an administrator's change undone", user: CLERK, log: [undone("Admin", 2), change("Clerk", 1)], shown: false },
    // Undone newest first: the older of two undone changes is the one undone last, and redone first.
    { case: "a user, two undone, the older theirs", user: CLERK, log: [undone("Admin", 3), undone("Clerk", 2), change("Admin", 1)], shown: true },
    { case: "a user, two undone, the older another's", user: CLERK, log: [undone("Clerk", 3), undone("Admin", 2), change("Clerk", 1)], shown: false },
    { case: "a user, another's undone change with a change after it", user: CLERK, log: [change("Clerk", 3), undone("Admin", 2)], shown: true },
    { case: "a user, undo lines left aside", user: CLERK, log: [change("Clerk", 4, { action: "UNDO" }), undone("Admin", 2)], shown: false },
    { case: "an administrator, another user's change undone", user: ADMIN, log: [undone("Clerk", 2)], shown: true },
    // A later change ends the redo of the changes undone before it: the clerk's amount, undone, then
    // an administrator's description made and undone; only the description can be redone.
    {
      case: "a user, theirs undone before another's change, undone too",
      user: CLERK,
      log: [
        change("Admin", 4, { action: "UNDO", diff: { description: { old: "b", new: "a" } } }),
        change("Admin", 3, { isUndone: true, diff: { description: { old: "a", new: "b" } } }),
        change("Clerk", 2, { action: "UNDO", diff: { amount: { old: 2, new: 1 } } }),
        change("Clerk", 1, { isUndone: true, diff: { amount: { old: 1, new: 2 } } }),
      ],
      shown: false,
    },
    { case: "a user not known yet", user: null, log: [change("Clerk", 2)], shown: false },
  ])("$case: shown $shown", async ({ user, log, shown }) => {
    expect((await buttonsShown(user, log)).redo).toBe(shown);
  });
});

describe("a cell history's Undo", () => {
  let record = 100;
  it.each([
    { case: "a user, their own change", user: CLERK, log: [change("Clerk", 2), change("Admin", 1)], shown: true },
    { case: "a user, an administrator's change of another field", user: CLERK, log: [change("Admin", 3, { diff: { ref: { old: "a", new: "b" } } }), change("Clerk", 2)], shown: false },
    { case: "an administrator, another user's change", user: ADMIN, log: [change("Clerk", 2)], shown: true },
  ])("$case: shown $shown", async ({ user, log, shown }) => {
    // The page's history cache outlives a test: each case has a record of its own.
    const id = String(++record);
    h.log = log;
    render(
      <HistoryUserContext.Provider value={user}>
        <CellHistoryPopover entityType="BANK_PAYMENT" entityId={id} field="amount">
          <span>cell</span>
        </CellHistoryPopover>
      </HistoryUserContext.Provider>,
    );
    await screen.findByTestId("history-icon");
    fireEvent.mouseEnter(document.querySelector("[data-history-cell]")!);
    await screen.findByTestId("cell-history");
    // The popover reads the record's whole log from the page's cache: once that answer is in.
    await act(async () => void (await pageHistoryCache.load("BANK_PAYMENT", id)));
    expect(screen.getByTitle("Redo last change")).toBeTruthy();
    expect(screen.queryByTitle("Undo last change") !== null).toBe(shown);
  });
});

describe("a cell history acts on its own field", () => {
  let record = 200;
  async function openCell(field: string, log: readonly unknown[], user: FeedUser = ADMIN, columns: string[] | null = null) {
    const id = String(++record);
    h.log = [...log];
    render(
      <HistoryUserContext.Provider value={user}>
        <HistoryColumnsContext.Provider value={columns}>
          <CellHistoryPopover entityType="BANK_PAYMENT" entityId={id} field={field}>
            <span>cell</span>
          </CellHistoryPopover>
        </HistoryColumnsContext.Provider>
      </HistoryUserContext.Provider>,
    );
    await screen.findByTestId("history-icon");
    fireEvent.mouseEnter(document.querySelector("[data-history-cell]")!);
    await screen.findByTestId("cell-history");
    await act(async () => void (await pageHistoryCache.load("BANK_PAYMENT", id)));
    return id;
  }
  const described = (who: string, minute: number) => change(who, minute, { diff: { description: { old: "a", new: "b" } } });

  // A clerk is told why as an administrator is; of another user's change, whose it is, as no history lets them undo it.
  it.each([
    { case: "the record's latest change is this field's", user: ADMIN, log: [change("Clerk", 3), described("Admin", 2)], undo: "on", off: null },
    { case: "the record's latest change is another field's", user: ADMIN, log: [described("Admin", 3), change("Clerk", 2)], undo: "off", off: "the record's latest change is to Description, not this field" },
    { case: "a clerk, their own change of this field latest", user: CLERK, log: [change("Clerk", 3), described("Admin", 2)], undo: "on", off: null },
    { case: "a clerk, their own change of another field latest", user: CLERK, log: [described("Clerk", 3), change("Clerk", 2)], undo: "off", off: "the record's latest change is to Description, not this field. Use the record's history." },
    { case: "a clerk, an administrator's change of another field latest", user: CLERK, log: [described("Admin", 3), change("Clerk", 2)], undo: "none", off: "Undo is off: the record's latest change is Admin's, to Description, not this field." },
    { case: "a clerk, an administrator's change of this field latest", user: CLERK, log: [change("Admin", 3), described("Clerk", 2)], undo: "none", off: "Undo is off: the record's latest change is Admin's: only they or an administrator can undo it." },
  ] as const)("$case", async ({ user, log, undo, off }) => {
    await openCell("amount", log, user);
    h.api.undoAction.mockResolvedValue({ success: true });
    if (off === null) expect(screen.queryByTestId("undo-off")).toBeNull();
    else expect(screen.getByTestId("undo-off").textContent).toContain(off);
    const button = screen.queryByRole("button", { name: "Undo last change" }) as HTMLButtonElement | null;
    expect(button === null ? "none" : button.disabled ? "off" : "on").toBe(undo);
    if (button) fireEvent.click(button);
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(h.api.undoAction).toHaveBeenCalledTimes(undo === "on" ? 1 : 0);
    h.api.undoAction.mockClear();
  });

  // A change of two fields is not this field's alone: its Undo would take back what the cell does
  // not show. A user who may not see a column is never told its name.
  it.each([
    { case: "the latest change is to this field and another together", user: ADMIN, columns: null, log: [change("Admin", 3, { diff: { amount: { old: 640, new: 910 }, description: { old: "a", new: "b" } } })], off: "the record's latest change is to this field and Description together", hidden: [] },
    { case: "a clerk who may not see the field changed latest", user: CLERK, columns: ["amount"], log: [described("Clerk", 3), change("Clerk", 2)], off: "the record's latest change is to another field, not this field", hidden: ["Description"] },
    { case: "a clerk whose change of this field is undone, the record's creation latest", user: CLERK, columns: null, log: [change("Clerk", 3, { action: "UNDO" }), change("Clerk", 2, { isUndone: true }), change("Clerk", 1, { action: "CREATE", diff: { amount: { old: null, new: 1 }, year: { old: null, new: 2026 }, favoredTo: { old: null, new: "City Power" } } })], off: "the record's latest change is its creation. Use the record's history.", hidden: ["Year", "Favored To"] },
    { case: "a clerk who may not see the other field changed with this one", user: CLERK, columns: ["amount"], log: [change("Clerk", 3, { diff: { amount: { old: 1, new: 2 }, favoredTo: { old: "Hidden Party", new: "Other" } } })], off: "the record's latest change is to this field and other fields together", hidden: ["Favored To", "Hidden Party"] },
  ])("$case: Undo is off, with the reason", async ({ user, columns, log, off, hidden }) => {
    await openCell("amount", log, user, columns);
    const text = screen.getByTestId("undo-off").textContent ?? "";
    expect(text).toContain(off);
    for (const word of hidden) expect(text).not.toContain(word);
    const button = screen.getByRole("button", { name: "Undo last change" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(h.api.undoAction).not.toHaveBeenCalled();
  });

  it("reads its record's log again after a reconnection, whose pushes were lost", async () => {
    const id = await openCell("amount", [change("Clerk", 2)]);
    expect(screen.getAllByTestId("cell-history-entry")).toHaveLength(1);
    h.log = [change("Admin", 4), change("Admin", 3), change("Clerk", 2)];
    act(() => void window.dispatchEvent(new Event("WS_RECONNECTED")));
    await waitFor(() => expect(screen.getAllByTestId("cell-history-entry")).toHaveLength(3));
    expect(h.api.getAuditLogs).toHaveBeenLastCalledWith("BANK_PAYMENT", id);
  });
});
