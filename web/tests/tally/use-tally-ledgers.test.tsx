import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { LedgerFilter, TallyLedgerEntry } from "@/lib/api/types/tally";
import { EVENTS } from "@/lib/constants";

type Pending = { filter: LedgerFilter; resolve: (l: TallyLedgerEntry[]) => void; reject: (e: unknown) => void };
const server = vi.hoisted(() => ({ calls: [] as Pending[] }));

vi.mock("@/lib/server-api", async () => ({
  formatError: (await import("@/lib/api/errors")).formatError,
  listTallyLedgers: (filter: LedgerFilter) =>
    new Promise<TallyLedgerEntry[]>((resolve, reject) => server.calls.push({ filter, resolve, reject })),
}));
vi.mock("@/lib/logger", () => ({ AppLogger: { error: () => {}, warn: () => {}, info: () => {}, debug: () => {} } }));

import { useTallyLedgers } from "@/lib/tally/use-tally-ledgers";

const ledgers = (...names: string[]): TallyLedgerEntry[] => names.map((name, i) => ({ id: i + 1, name }));
const names = (list: TallyLedgerEntry[]) => list.map((l) => l.name);
// What the hook shows, without its retry.
const shown = ({ ledgers, loading, error }: { ledgers: TallyLedgerEntry[]; loading: boolean; error: string | null }) => ({ ledgers, loading, error });
const ledgerChange = () => window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: "TallyLedger" } }));

beforeEach(() => {
  // Each test starts from an empty page cache.
  ledgerChange();
  server.calls.length = 0;
});
afterEach(cleanup);

describe("useTallyLedgers", () => {
  it("loads the filter's list, showing loading meanwhile", async () => {
    const { result } = renderHook(() => useTallyLedgers("payment"));
    expect(shown(result.current)).toEqual({ ledgers: [], loading: true, error: null });
    await act(async () => server.calls[0].resolve(ledgers("Cash")));
    expect(names(result.current.ledgers)).toEqual(["Cash"]);
    expect(result.current.loading).toBe(false);
  });

  it("pickers of one filter share one request", async () => {
    const a = renderHook(() => useTallyLedgers("receipt"));
    const b = renderHook(() => useTallyLedgers("receipt"));
    expect(server.calls.map((c) => c.filter)).toEqual(["receipt"]);
    await act(async () => server.calls[0].resolve(ledgers("Bank")));
    expect(names(a.result.current.ledgers)).toEqual(["Bank"]);
    expect(names(b.result.current.ledgers)).toEqual(["Bank"]);
  });

  it("a failed load gives an empty list and says why; retry asks the server again", async () => {
    const { result } = renderHook(() => useTallyLedgers("payment"));
    await act(async () => server.calls[0].reject(new Error("offline")));
    expect(shown(result.current)).toEqual({ ledgers: [], loading: false, error: "offline" });
    act(() => result.current.retry());
    expect(server.calls.map((c) => c.filter)).toEqual(["payment", "payment"]);
    expect(shown(result.current)).toEqual({ ledgers: [], loading: true, error: null });
    await act(async () => server.calls[1].resolve(ledgers("Cash")));
    expect(shown(result.current)).toEqual({ ledgers: ledgers("Cash"), loading: false, error: null });
  });

  it("after a ledger change it loads again, keeping the old entries until the new list arrives", async () => {
    const { result } = renderHook(() => useTallyLedgers("payment"));
    await act(async () => server.calls[0].resolve(ledgers("Old")));
    act(() => ledgerChange());
    expect(server.calls).toHaveLength(2);
    expect(result.current.loading).toBe(true);
    expect(names(result.current.ledgers)).toEqual(["Old"]);
    await act(async () => server.calls[1].resolve(ledgers("New")));
    expect(shown(result.current)).toEqual({ ledgers: ledgers("New"), loading: false, error: null });
  });

  it("an answer for an earlier filter is dropped", async () => {
    const { result, rerender } = renderHook(({ filter }) => useTallyLedgers(filter), { initialProps: { filter: "payment" as LedgerFilter } });
    rerender({ filter: "receipt" });
    await act(async () => server.calls[1].resolve(ledgers("Receipt ledger")));
    await act(async () => server.calls[0].resolve(ledgers("Payment ledger")));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(names(result.current.ledgers)).toEqual(["Receipt ledger"]);
  });

  it("a late answer of an earlier load of the same filter is dropped", async () => {
    const { result } = renderHook(() => useTallyLedgers("payment"));
    act(() => ledgerChange());
    await act(async () => server.calls[1].resolve(ledgers("New")));
    await act(async () => server.calls[0].resolve(ledgers("Old")));
    expect(names(result.current.ledgers)).toEqual(["New"]);
  });

  it("stops listening when it is gone", async () => {
    const { unmount } = renderHook(() => useTallyLedgers("payment"));
    await act(async () => server.calls[0].resolve(ledgers("Cash")));
    unmount();
    ledgerChange();
    expect(server.calls).toHaveLength(1);
  });
});
