// @vitest-environment jsdom
// What an open row says when a change of a field the user typed in reaches it: only what the row
// will do with what they typed. Its save out with it, or waiting to go after the row's save,
// sends it over the stored value; a save held behind the record's unanswered write goes over the
// page's own value but is kept from anyone else's; with no save going, saving is the user's to do.
// The value is written as the list's column shows it.
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const own = vi.hoisted(() => ({ page: false, window: false, unknown: false }));
const toasts = vi.hoisted(() => ({ warning: vi.fn(), info: vi.fn(), success: vi.fn(), error: vi.fn(), dismiss: vi.fn() }));
vi.mock("sonner", () => ({ toast: toasts }));
vi.mock("@/lib/writes/own-writes", () => ({
  ownStoredValue: () => own.page,
  otherWindowValue: () => own.window,
  writeUnknown: () => own.unknown,
  onOtherWindowNote: () => () => {},
}));

import type { TableRecord } from "@/components/record-table";
import type { RecordRowKind, RowValues } from "@/components/record-row/types";
import { tellKept } from "@/components/record-row/row-notes";
import { useStoredRefresh } from "@/components/record-row/use-stored-refresh";

const kind = { kind: "BANK_PAYMENT", valuesOf: (r?: TableRecord) => ({ amount: r?.amount ?? null }) } as unknown as RecordRowKind;
const ref = <T,>(current: T) => ({ current });

/** The row typed 1400 over a stored 1250; `going` says whether its save sends by itself. */
function openRow(going: { itself: boolean; waiting: boolean }) {
  const record = { id: 7, amount: 1250 } as TableRecord;
  const values: RowValues = { amount: 1400 };
  const refs = {
    record: ref<TableRecord | undefined>(record),
    answered: ref<TableRecord | undefined>(undefined),
    closed: ref(false),
    snapshot: ref(JSON.stringify({ amount: 1250 })),
    values: ref(values),
    dateStatus: ref({}),
    pushed: () => [{ type: "tell" as const, fields: ["amount"] }],
    sendsItself: () => going.itself,
    autoFilled: ref<string | null>(null),
    columns: () => [{ id: "amount", columnDef: { header: "AMOUNT" } }] as never,
    setValues: () => {},
  };
  const hook = renderHook(({ fresh }) => useStoredRefresh(kind, fresh, refs), { initialProps: { fresh: record } });
  return (stored: number) => hook.rerender({ fresh: { id: 7, amount: stored } as TableRecord });
}

type By = "another user" | "this page's own earlier save" | "the user's other window";
const ROWS: Array<{ by: By; row: string; itself: boolean; waiting?: boolean; unknown?: boolean; said: string }> = [
  { by: "another user", row: "its save is out with what it shows", itself: true, said: "What you typed is being sent now, over their value." },
  { by: "another user", row: "its save waits behind the record's unanswered write", itself: true, waiting: true, unknown: true, said: "What you typed is kept in the row; your waiting save will not send it over their value. Press Enter to save it." },
  { by: "another user", row: "no save of it going", itself: false, said: "What you typed is kept: saving it replaces their value." },
  { by: "this page's own earlier save", row: "its save is out with what it shows", itself: true, said: "What you typed after it is being sent now, over that value." },
  { by: "this page's own earlier save", row: "its save waits behind that write", itself: true, waiting: true, unknown: true, said: "What you typed after it is being sent now, over that value." },
  { by: "this page's own earlier save", row: "no save of it going", itself: false, said: "What you typed is kept: saving it replaces that value." },
  { by: "the user's other window", row: "its save is out with what it shows", itself: true, said: "What you typed in this window is being sent, over that value." },
  { by: "the user's other window", row: "its save waits behind the record's unanswered write", itself: true, waiting: true, unknown: true, said: "What you typed is kept in the row; your waiting save will not send it over that value. Press Enter to save it." },
];

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe("a change of a typed field reaching the open row", () => {
  it.each(ROWS)("by $by, $row: said whole", ({ by, itself, waiting = false, unknown = false, said }) => {
    vi.useFakeTimers();
    Object.assign(own, { page: by === "this page's own earlier save", window: by === "the user's other window", unknown });
    const push = openRow({ itself, waiting });
    push(1350);
    // Another user is named once the other window's note had its moment to come.
    act(() => void vi.advanceTimersByTime(1_000));
    const title = { "another user": "Another user changed this record", "this page's own earlier save": "Your earlier save is stored", "the user's other window": "Your other window changed this record" }[by];
    expect(toasts.warning.mock.calls.map(([t, o]) => [t, (o as { description: string }).description])).toEqual([[`${title}: AMOUNT is now 1,350.00`, said]]);
  });
});

// A save held behind the record's unanswered write is not sent over a change of what it would
// send: said naming who made that change, the user's other window as theirs.
describe("a held save kept from a change", () => {
  it.each([
    [false, "Your waiting save was not sent: another user changed AMOUNT meanwhile", "What you typed is kept in the row: press Enter to save it over their value."],
    [true, "Your waiting save was not sent: your other window changed AMOUNT meanwhile", "What you typed is kept in the row: press Enter to save it over that value."],
  ])("by the user's other window: %s", (mine, title, note) => {
    tellKept(["AMOUNT"], mine);
    expect(toasts.warning.mock.calls.map(([t, o]) => [t, (o as { description: string }).description])).toEqual([[title, note]]);
  });
});
