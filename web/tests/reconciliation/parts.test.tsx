import { act, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  api: {
    getTablePreferences: vi.fn(),
    saveTablePreferences: vi.fn(() => Promise.resolve(null)),
    getRecoEntry: vi.fn(),
    deleteAttachment: vi.fn(),
    getFileUrl: vi.fn(() => new Promise(() => {})),
    formatError: (e: unknown) => String(e),
  },
  log: { error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() },
}));
vi.mock("@/lib/server-api", () => h.api);
vi.mock("@/lib/logger", () => ({ AppLogger: h.log }));
// The chips draw files through the native side; here only their number matters.
vi.mock("@/components/documents/attachment-chip", () => ({ AttachmentChip: ({ file }: { file: { path: string } }) => <button type="button">{file.path}</button> }));

import { ComplianceTable } from "@/components/dashboard/compliance-table";
import { MatchedEntryPanel } from "@/components/reconciliation/matched-entry-panel";
import { RecordDetailDialog } from "@/components/reconciliation/record-detail-dialog";
import { useRecoLayout } from "@/components/reconciliation/use-reco-layout";
import { COLUMN_IDS, DEFAULT_WIDTHS } from "@/lib/reconciliation/layout";
import type { ReconciliationRow } from "@/lib/reconciliation/types";

beforeEach(() => vi.clearAllMocks());

const deferred = <T,>() => {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
};

describe("the table layout's preferences", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves nothing before the read, then once, a second after the last change", async () => {
    const read = deferred<unknown>();
    h.api.getTablePreferences.mockReturnValue(read.promise);
    const { result } = renderHook(() => useRecoLayout());
    act(() => result.current.setColumnSizing({ ...DEFAULT_WIDTHS, description: 400 }));
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(h.api.saveTablePreferences).not.toHaveBeenCalled();

    await act(async () => read.resolve({ settings: { columnOrder: ["status"], columnSizing: { debit: 99 } } }));
    expect(result.current.prefsLoaded).toBe(true);
    expect(result.current.columnOrder[0]).toBe("status");
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(h.api.saveTablePreferences).not.toHaveBeenCalled();

    act(() => result.current.setColumnSizing((s) => ({ ...s, description: 410 })));
    await act(() => vi.advanceTimersByTimeAsync(600));
    act(() => result.current.setColumnSizing((s) => ({ ...s, description: 420 })));
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect(h.api.saveTablePreferences).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(h.api.saveTablePreferences).toHaveBeenCalledTimes(1);
    expect(h.api.saveTablePreferences).toHaveBeenCalledWith(
      "bank-reconciliation",
      { columnOrder: ["status", ...COLUMN_IDS.filter((c) => c !== "status")], columnSizing: { ...DEFAULT_WIDTHS, debit: 99, description: 420 } },
      undefined,
    );
  });

  it("logs a save that fails, and saves again after the next change", async () => {
    h.api.getTablePreferences.mockResolvedValue({ settings: {} });
    const refused = new Error("disk full");
    h.api.saveTablePreferences.mockRejectedValueOnce(refused);
    const { result } = renderHook(() => useRecoLayout());
    await act(() => vi.advanceTimersByTimeAsync(10));
    act(() => result.current.setColumnSizing((s) => ({ ...s, description: 400 })));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(h.log.error).toHaveBeenCalledWith("[Reco] Prefs save failed:", refused);
    expect(result.current.columnSizing.description).toBe(400);

    act(() => result.current.setColumnSizing((s) => ({ ...s, description: 410 })));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(h.api.saveTablePreferences).toHaveBeenCalledTimes(2);
    expect(h.log.error).toHaveBeenCalledTimes(1);
  });

  it("never saves over preferences it could not read", async () => {
    const offline = new Error("offline");
    h.api.getTablePreferences.mockRejectedValue(offline);
    const { result } = renderHook(() => useRecoLayout());
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(result.current.prefsLoaded).toBe(true);
    expect(result.current.columnOrder).toEqual(COLUMN_IDS);
    act(() => result.current.setColumnSizing((s) => ({ ...s, description: 500 })));
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(h.api.saveTablePreferences).not.toHaveBeenCalled();
    expect(h.log.error).toHaveBeenCalledWith("[Reco] Prefs load failed:", offline);
  });
});

const statement = { id: "7", valueDate: "2025-01-10T00:00:00.000Z", txnType: "Debit", description: "CHQ PAID ACME", chequeNo: "123", debit: 100, credit: null, balance: 900, txnCode: null, importBatchId: "b", sourceFile: "jan.xlsx" };

describe("the record detail", () => {
  it("shows the line, the record's rows in order and its documents", () => {
    const record = { id: 5, status: "PENDING", amount: 100, favoredTo: "ACME", pvNo: "PV-5", remarks: "", documents: [{ path: "a.pdf", type: "INVOICE" }, "b.png"] };
    render(<RecordDetailDialog open onOpenChange={() => {}} record={record} statement={statement} entityType="BANK_PAYMENT" entityId={5} meta={[{ label: "Match", value: "Manual" }]} />);
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByRole("heading", { name: "PV-5" })).toBeTruthy();
    expect(within(dialog).getByText("Entry preview")).toBeTruthy();
    const sections = [...dialog.querySelectorAll("h3")].map((e) => e.textContent);
    expect(sections).toEqual(["Bank statement line", "Payment entry", "Documents (2)"]);
    const labels = [...dialog.querySelectorAll("dt")].map((e) => e.textContent);
    expect(labels).toEqual(["Match", "Value Date", "Description", "Cheque No", "Side", "Debit", "Balance", "Import Batch Id", "Source File", "PV No", "Party", "Amount"]);
  });

  it("opens from a row of the dashboard's compliance table", () => {
    const records = [{ id: 8, pvNo: "PV-8", chequeNo: "77", favoredTo: "City Power", amount: 50, documents: [] }];
    render(<ComplianceTable records={records} kind="BANK_PAYMENT" columns="payments" documentTypes={["INVOICE"]} />);
    fireEvent.click(screen.getByText("City Power"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByRole("heading", { name: "PV-8", level: 2 })).toBeTruthy();
    expect(within(dialog).getByText("Payment entry")).toBeTruthy();
    expect(within(dialog).getByText("Documents (0)")).toBeTruthy();
  });

  it("says when there is no record, and shows no documents section then", () => {
    render(<RecordDetailDialog open onOpenChange={() => {}} record={null} />);
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByRole("heading", { name: "Entry", level: 2 })).toBeTruthy();
    expect(within(dialog).getByText("No record data available.")).toBeTruthy();
    expect(within(dialog).queryByText(/^Documents/)).toBeNull();
  });
});

describe("the matched-entry panel", () => {
  const row: ReconciliationRow = {
    statement: statement as never,
    link: { id: "l1", statementId: "7", entityType: "BANK_PAYMENT", entityId: "5", matchType: "AUTO_CHEQUE", amountDiff: -0.01, dateDiffDays: 2, bankRef: "R1", batchId: "b1", createdBy: "Admin", createdAt: "2025-01-11T00:00:00Z" },
  };

  it("fetches the linked record and shows the link's figures", async () => {
    h.api.getRecoEntry.mockResolvedValue({ id: 5, pvNo: "PV-5", amount: 100.01 });
    render(<MatchedEntryPanel row={row} open onOpenChange={() => {}} />);
    const dialog = screen.getByRole("dialog");
    await within(dialog).findByText("PV No");
    expect(h.api.getRecoEntry).toHaveBeenCalledWith("BANK_PAYMENT", "5");
    expect(within(dialog).getByRole("heading", { name: "Matched Payment" })).toBeTruthy();
    const pairs = [...dialog.querySelectorAll("dt")].slice(0, 4).map((dt) => `${dt.textContent}=${dt.nextElementSibling?.textContent}`);
    expect(pairs).toEqual(["Match=Auto · cheque", "Amount Δ=−0.01 AED", "Date Δ=2 days", "Bank ref=R1"]);
  });

  it("a record that cannot be fetched leaves the panel without one", async () => {
    h.api.getRecoEntry.mockRejectedValue(new Error("gone"));
    render(<MatchedEntryPanel row={row} open onOpenChange={() => {}} />);
    await screen.findByText("No record data available.");
    expect(h.log.error).toHaveBeenCalledWith("[Reco] Detail fetch failed:", expect.any(Error));
  });
});
