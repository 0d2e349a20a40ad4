import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  // The layout the server holds: a save stores it, the read before each save answers it.
  held: null as null | { settings: unknown; columnTypes: unknown },
  api: {
    deleteAttachment: vi.fn(),
    saveTablePreferences: vi.fn((_table: string, settings: unknown, columnTypes?: unknown) => {
      h.held = { settings, columnTypes: columnTypes ?? null };
      return Promise.resolve(null);
    }),
    getTablePreferences: vi.fn(() => Promise.resolve(h.held)),
    canUserDeleteRecord: vi.fn(() => Promise.resolve(false)),
    formatError: (e: unknown) => String(e),
    // The chips draw icons: no address, no metadata.
    getFileUrl: vi.fn(() => Promise.reject(new Error("offline"))),
    getDocumentsByPaths: vi.fn(() => Promise.resolve([])),
  },
  toast: Object.assign(vi.fn(), { error: vi.fn(), success: vi.fn() }),
}));
// The write path's own errors and texts stay real.
vi.mock("@/lib/server-api", async (original) => ({ ...(await original<typeof import("@/lib/server-api")>()), ...h.api }));
vi.mock("sonner", () => ({ toast: h.toast }));
vi.mock("@/components/frame/ws-provider", () => ({ useWs: () => ({ status: { connected: false }, ready: true }) }));

import { CheckboxCell } from "@/components/record-table/cells/checkbox-cell";
import { DocumentsCell } from "@/components/record-table/documents-cell";
import { RecordTable, type InlineRowProps, type RecordColumnDef, type TableRecord } from "@/components/record-table";

beforeEach(() => {
  vi.clearAllMocks();
  h.held = null;
});

// jsdom lays nothing out; the page size stays at its start.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

describe("checkbox cells", () => {
  it.each([
    ["a tick", "bankEntry", {}, false, { bankEntry: "Yes" }],
    ["an untick", "bankEntry", {}, true, { bankEntry: "" }],
    ["a reconciliation tick also completes", "bankReconciled", { realizedDate: "2026-01-02" }, false, { bankReconciled: "Yes", status: "COMPLETED" }],
    ["a receipt's realization date counts", "bankReconciled", { realizationDate: "2026-01-02" }, false, { bankReconciled: "Yes", status: "COMPLETED" }],
  ])("%s sends its change", (_name, columnId, extra, ticked, changes) => {
    const onUpdate = vi.fn(() => Promise.resolve());
    render(<CheckboxCell record={{ id: 5, ...extra }} columnId={columnId} value={ticked ? "Yes" : ""} onUpdate={onUpdate} />);
    fireEvent.click(screen.getByRole("checkbox"));
    expect(onUpdate).toHaveBeenCalledWith("5", changes);
  });

  it("refuses reconciling without a realized date and sends nothing", () => {
    const onUpdate = vi.fn(() => Promise.resolve());
    render(<CheckboxCell record={{ id: 5 }} columnId="bankReconciled" value="" onUpdate={onUpdate} />);
    fireEvent.click(screen.getByRole("checkbox"));
    expect(onUpdate).not.toHaveBeenCalled();
    expect(h.toast.error).toHaveBeenCalledWith("Cannot check Bank Reconciled if Realized Date is empty");
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(false);
  });

  it("shows the record's value after a refused save, never the unsaved tick", async () => {
    const onUpdate = vi.fn(() => Promise.reject(new Error("Permission denied")));
    render(<CheckboxCell record={{ id: 5 }} columnId="bankEntry" value="" onUpdate={onUpdate} />);
    const box = screen.getByRole("checkbox") as HTMLInputElement;
    await act(async () => {
      fireEvent.click(box);
    });
    expect(onUpdate).toHaveBeenCalled();
    expect(box.checked).toBe(false);
  });
});

describe("documents cell", () => {
  const docs = [
    { path: "a/other.pdf", type: "OTHERS" },
    { path: "a/cheque.pdf", type: "CHEQUE_COPY" },
    { path: "a/invoice.pdf", type: "INVOICE" },
  ];
  const chips = () => [...document.querySelectorAll<HTMLElement>('[data-slot="attachment-chip"]')].map((c) => c.dataset.path);

  it("orders chips by the kind's types and puts a document back in its place when removal fails", async () => {
    let reject!: (e: unknown) => void;
    h.api.deleteAttachment.mockImplementation(() => new Promise((_r, j) => (reject = j)));
    render(<DocumentsCell record={{ id: 9 }} documents={docs} mainType="BANK_PAYMENT" recordId="9" />);
    expect(chips()).toEqual(["a/cheque.pdf", "a/invoice.pdf", "a/other.pdf"]);
    fireEvent.click(screen.getAllByTitle("Remove attachment")[1]);
    fireEvent.click(await screen.findByRole("button", { name: "Remove" }));
    expect(chips()).toEqual(["a/cheque.pdf", "a/other.pdf"]);
    expect(h.api.deleteAttachment).toHaveBeenCalledWith("BANK_PAYMENT", "9", "a/invoice.pdf");
    await act(async () => reject(new Error("Disk busy")));
    expect(chips()).toEqual(["a/cheque.pdf", "a/invoice.pdf", "a/other.pdf"]);
    expect(h.toast.error).toHaveBeenCalledWith("Error: Disk busy");
  });

  it("shows the next record's documents when its row moves on, and a late refusal for the last record changes nothing", async () => {
    let reject!: (e: unknown) => void;
    h.api.deleteAttachment.mockImplementation(() => new Promise((_r, j) => (reject = j)));
    const { rerender } = render(<DocumentsCell record={{ id: 9 }} documents={docs} mainType="BANK_PAYMENT" recordId="9" />);
    fireEvent.click(screen.getAllByTitle("Remove attachment")[0]);
    fireEvent.click(await screen.findByRole("button", { name: "Remove" }));
    const next = [{ path: "b/invoice.pdf", type: "INVOICE" }];
    rerender(<DocumentsCell record={{ id: 10 }} documents={next} mainType="BANK_PAYMENT" recordId="10" />);
    expect(chips()).toEqual(["b/invoice.pdf"]);
    await act(async () => reject(new Error("Disk busy")));
    expect(chips()).toEqual(["b/invoice.pdf"]);
    expect(h.toast.error).toHaveBeenCalledWith("Error: Disk busy");
  });

  it.each(["Delete", "Backspace"])("%s on a focused chip asks before removing, with Cancel focused", async (key) => {
    render(<DocumentsCell record={{ id: 9 }} documents={docs} mainType="BANK_PAYMENT" recordId="9" />);
    const chip = document.querySelector('[data-path="a/invoice.pdf"] button')! as HTMLElement;
    chip.focus();
    fireEvent.keyDown(chip, { key });
    expect(await screen.findByText("Remove attachment?")).toBeTruthy();
    await vi.waitFor(() => expect(document.activeElement?.textContent).toBe("Cancel"));
    expect(h.api.deleteAttachment).not.toHaveBeenCalled();
  });

  it("says No docs without documents", () => {
    render(<DocumentsCell record={{ id: 9 }} documents={null} mainType="BANK_DEPOSIT" recordId="9" />);
    expect(screen.getByText("No docs")).toBeTruthy();
  });
});

describe("drawing rows again", () => {
  // A box tall enough for every row, where jsdom measures nothing.
  beforeEach(() => {
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      return { height: this.tagName === "DIV" ? 600 : 30 } as DOMRect;
    });
  });
  afterEach(() => vi.restoreAllMocks());

  it("draws only the row of a changed record, also when the page passes its lists anew", () => {
    const drawn: string[] = [];
    const columns: RecordColumnDef<TableRecord>[] = [
      { accessorKey: "party", header: "PARTY", cell: (c) => (drawn.push(String(c.row.original.id)), String(c.getValue())) },
    ];
    const data = [1, 2, 3].map((id) => ({ id, party: `P${id}` }));
    const table = (records: TableRecord[]) => (
      <RecordTable columns={columns} data={records} entityType="BANK_PAYMENT" allowedColumns={["party"]} />
    );
    const { rerender } = render(table(data));
    expect(drawn).toEqual(["1", "2", "3"]);
    drawn.length = 0;
    rerender(table([data[0], { ...data[1], party: "Changed" }, data[2]]));
    expect(drawn).toEqual(["2"]);
    expect(screen.getByText("Changed")).toBeTruthy();
  });

  it("opens and closes a row's edit without drawing the other rows again", () => {
    const drawn: string[] = [];
    const columns: RecordColumnDef<TableRecord>[] = [
      { accessorKey: "party", header: "PARTY", cell: (c) => (drawn.push(String(c.row.original.id)), String(c.getValue())) },
    ];
    const data = [1, 2, 3].map((id) => ({ id, party: `P${id}` }));
    function EditRow({ initialData, onCancel }: InlineRowProps<TableRecord>) {
      return (
        <tr data-slot="inline-row">
          <td>
            <button type="button" onClick={onCancel}>
              Close {String(initialData?.id)}
            </button>
          </td>
        </tr>
      );
    }
    render(<RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" allowedColumns={["party"]} inlineAddRow={EditRow} />);
    drawn.length = 0;
    fireEvent.click(screen.getByText("P2"));
    expect(screen.getByText("Close 2")).toBeTruthy();
    expect(drawn).toEqual([]);
    fireEvent.click(screen.getByText("Close 2"));
    expect(drawn).toEqual(["2"]);
    expect(screen.getByText("P2")).toBeTruthy();
  });

  // The open row's save answered as the user opens the next record, before the open row leaves
  // the page: the row just opened stays open.
  it.each(["onSuccess", "onCancel"] as const)("a row that ends by %s as another record's row opens leaves that row open", (how) => {
    const columns: RecordColumnDef<TableRecord>[] = [{ accessorKey: "party", header: "PARTY" }];
    const data = [1, 2, 3].map((id) => ({ id, party: `P${id}` }));
    const ends = new Map<string, () => void>();
    function EditRow(props: InlineRowProps<TableRecord>) {
      ends.set(String(props.initialData?.id), props[how]);
      return (
        <tr data-slot="inline-row">
          <td>Open {String(props.initialData?.id)}</td>
        </tr>
      );
    }
    render(<RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" allowedColumns={["party"]} inlineAddRow={EditRow} />);
    fireEvent.click(screen.getByText("P1"));
    expect(screen.getByText("Open 1")).toBeTruthy();
    act(() => {
      screen.getByText("P3").click();
      ends.get("1")!();
    });
    expect(screen.getByText("Open 3")).toBeTruthy();
    expect(screen.getByText("P1")).toBeTruthy();
  });
});

describe("the table's inputs and preference saves", () => {
  const columns: RecordColumnDef<TableRecord>[] = [
    { accessorKey: "slNo", header: "SL NO", meta: { type: "number" } },
    { accessorKey: "party", header: "PARTY" },
  ];
  const data = [
    { id: 1, slNo: 1, party: "" },
    { id: 2, slNo: 2, party: "Acme" },
  ];

  it.each([
    ["an unknown kind", "BANK_TRANSFER", "bank-payments", "Unknown record kind: BANK_TRANSFER"],
    ["a table id of another kind", "BANK_RECEIPT", "bank-payments", "Unknown table id for BANK_RECEIPT: bank-payments"],
  ])("refuses %s instead of showing payments", (_name, kind, tableId, text) => {
    render(<RecordTable columns={columns} data={data} entityType={kind as "BANK_PAYMENT"} tableId={tableId} />);
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(screen.queryByRole("table")).toBeNull();
  });

  it("saves the layout once, a second after it first shows", async () => {
    vi.useFakeTimers();
    try {
      render(<RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" tableId="bank-payments" />);
      await act(async () => vi.advanceTimersByTime(999));
      expect(h.api.saveTablePreferences).not.toHaveBeenCalled();
      await act(async () => vi.advanceTimersByTime(1));
      expect(h.api.saveTablePreferences).toHaveBeenCalledTimes(1);
      expect(h.api.saveTablePreferences).toHaveBeenCalledWith(
        "bank-payments",
        { columnOrder: ["slNo", "party", "docs", "actions"], columnSizing: { slNo: 60, party: 150, select: 40, docs: 200 } },
        { select: "checkbox", docs: "docs", slNo: "number", party: "text" },
      );
      expect(screen.getByRole("table").querySelector('td[data-column-id="party"][title="Field is empty"]')).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("sends no layout the server already holds: not the one it was given, nor one sent last", async () => {
    const stored = {
      columnOrder: ["slNo", "party", "docs", "actions"],
      columnSizing: { slNo: 60, party: 150, select: 40, docs: 200 },
      columnTypes: { select: "checkbox" as const, docs: "docs" as const, slNo: "number" as const, party: "text" as const },
    };
    h.held = { settings: { columnOrder: stored.columnOrder, columnSizing: stored.columnSizing }, columnTypes: stored.columnTypes };
    vi.useFakeTimers();
    try {
      const table = (allowed?: string[]) => (
        <RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" tableId="bank-payments" allowedColumns={allowed} initialPreferences={stored} />
      );
      const { rerender } = render(table());
      await act(async () => vi.advanceTimersByTime(5000));
      expect(h.api.saveTablePreferences).not.toHaveBeenCalled();
      // A column that leaves and comes back within the second changes nothing stored.
      rerender(table(["slNo"]));
      await act(async () => vi.advanceTimersByTime(500));
      rerender(table());
      await act(async () => vi.advanceTimersByTime(5000));
      expect(h.api.saveTablePreferences).not.toHaveBeenCalled();
      rerender(table(["slNo"]));
      await act(async () => vi.advanceTimersByTime(5000));
      rerender(table(["slNo"]));
      await act(async () => vi.advanceTimersByTime(5000));
      rerender(table());
      await act(async () => vi.advanceTimersByTime(5000));
      expect(h.api.saveTablePreferences.mock.calls.map((c) => (c as unknown[])[1])).toEqual([
        { columnOrder: ["slNo", "docs", "actions"], columnSizing: stored.columnSizing },
        { columnOrder: stored.columnOrder, columnSizing: stored.columnSizing },
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows at once what the user's other window saved, taken in by the read before a save", async () => {
    const stored = {
      columnOrder: ["slNo", "party", "docs", "actions"],
      columnSizing: { slNo: 60, party: 150, select: 40, docs: 200 },
      columnTypes: { select: "checkbox" as const, docs: "docs" as const, slNo: "number" as const, party: "text" as const },
    };
    // The other window widened the serial number since this one read the layout.
    h.held = { settings: { columnOrder: stored.columnOrder, columnSizing: { ...stored.columnSizing, slNo: 90 } }, columnTypes: stored.columnTypes };
    vi.useFakeTimers();
    try {
      const table = (allowed?: string[]) => (
        <RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" tableId="bank-payments" allowedColumns={allowed} initialPreferences={stored} />
      );
      const { rerender } = render(table());
      const width = () => (screen.getByRole("table").querySelector('th[data-column-id="slNo"]') as HTMLElement).style.width;
      expect(width()).toBe("60px");
      // This window's change: the party column goes.
      rerender(table(["slNo"]));
      await act(async () => vi.advanceTimersByTime(1000));
      expect((h.api.saveTablePreferences.mock.calls[0] as unknown[])[1]).toEqual({ columnOrder: ["slNo", "docs", "actions"], columnSizing: { ...stored.columnSizing, slNo: 90 } });
      expect(width()).toBe("90px");
      // Shown as saved: nothing more is sent.
      await act(async () => vi.advanceTimersByTime(5000));
      expect(h.api.saveTablePreferences).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("saves nothing over preferences it could not read", async () => {
    vi.useFakeTimers();
    try {
      render(<RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" tableId="bank-payments" preferencesUnavailable />);
      await act(async () => vi.advanceTimersByTime(5000));
      expect(h.api.saveTablePreferences).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("rows turned to another page", () => {
  const columns: RecordColumnDef<TableRecord>[] = [
    { accessorKey: "slNo", header: "SL NO", meta: { type: "number" } },
    { accessorKey: "party", header: "PARTY" },
  ];
  const data = Array.from({ length: 12 }, (_, i) => ({
    id: i + 1,
    slNo: i + 1,
    party: `Party ${i + 1}`,
    documents: i === 0 ? [{ path: "p1/invoice.pdf", type: "INVOICE" }] : [],
  }));

  it("leave a record's open menu and documents behind with that record", async () => {
    render(<RecordTable columns={columns} data={data} entityType="BANK_PAYMENT" tableId="bank-payments" />);
    const firstRow = () => screen.getByRole("table").querySelector("tbody tr")!;
    expect(firstRow().getAttribute("data-row-id")).toBe("1");
    expect(firstRow().querySelectorAll('[data-slot="attachment-chip"]')).toHaveLength(1);
    await act(async () => {
      fireEvent.pointerDown(firstRow().querySelector('[data-slot="row-actions"]')!, { button: 0 });
    });
    expect(screen.queryByText("View History")).not.toBeNull();

    await act(async () => {
      fireEvent.click(screen.getByText("Go to next page").closest("button")!);
    });
    expect(firstRow().getAttribute("data-row-id")).not.toBe("1");
    expect(firstRow().querySelector('td[data-column-id="party"]')!.textContent).toBe(`Party ${firstRow().getAttribute("data-row-id")}`);
    expect(screen.queryByText("View History")).toBeNull();
    expect(firstRow().querySelectorAll('[data-slot="attachment-chip"]')).toHaveLength(0);
  });
});
