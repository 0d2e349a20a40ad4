// The page's rows follow the server's pushes: a push is applied over every push before it, even
// one whose low-priority update the page has not drawn yet when it draws for another reason.
import { act, render, waitFor } from "@testing-library/react";
import { useState } from "react";
import { flushSync } from "react-dom";
import { describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  api: {
    getBankStatements: vi.fn(() =>
      Promise.resolve(["1", "2"].map((id) => ({ statement: { id, valueDate: "2025-01-05T00:00:00.000Z", txnType: "Debit", description: `LINE ${id}`, debit: 10 }, link: null }))),
    ),
    getStatementImports: vi.fn(() => Promise.resolve([])),
    previewReconciliation: vi.fn(() => Promise.resolve(null)),
    formatError: (e: unknown) => String(e),
  },
}));
vi.mock("@/lib/server-api", () => h.api);
vi.mock("@/lib/logger", () => ({ AppLogger: { error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() } }));
vi.mock("@/components/reconciliation/early-answers", () => ({ takeEarlyData: () => undefined }));

import { useReconciliationData } from "@/components/reconciliation/use-reconciliation-data";
import { EVENTS } from "@/lib/constants";

const linked = (statementId: string) =>
  window.dispatchEvent(
    new CustomEvent(EVENTS.DATA_CHANGED, {
      detail: { type: "ReconciliationLink", action: "create", data: { statementId, entityType: "BANK_PAYMENT", entityId: `p${statementId}`, createdAt: "2025-01-06T10:00:00.000Z" } },
    }),
  );

describe("the reconciliation page's data", () => {
  it("keeps a push that waits to be drawn when a later push comes after an urgent redraw", async () => {
    let data!: ReturnType<typeof useReconciliationData>;
    let redraw!: (n: number) => void;
    function Host() {
      data = useReconciliationData(2025);
      redraw = useState(0)[1];
      return null;
    }
    render(<Host />);
    await waitFor(() => expect(data.loading).toBe(false));

    // As in the page, not inside act: the first push's update waits while an urgent one is drawn.
    const env = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    env.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      linked("1");
      flushSync(() => redraw(1));
      linked("2");
      await waitFor(() => expect(data.rows.map((r) => r.link?.entityId ?? null)).toEqual(["p1", "p2"]));
    } finally {
      env.IS_REACT_ACT_ENVIRONMENT = true;
    }
  });

  // A refusal is no statement: the page must be able to say why, and ask again.
  it.each([
    ["the lines", "getBankStatements", "loadError"],
    ["the statement files", "getStatementImports", "importsError"],
  ] as const)("keeps the reason %s were refused until they are read again", async (_what, call, field) => {
    h.api[call].mockImplementationOnce(() => Promise.reject(new Error("Database is busy")));
    let data!: ReturnType<typeof useReconciliationData>;
    function Host() {
      data = useReconciliationData(2025);
      return null;
    }
    render(<Host />);
    await waitFor(() => expect(data.loading).toBe(false));
    expect(data[field]).toBe("Error: Database is busy");
    await act(async () => (field === "loadError" ? data.retry() : await data.refreshImports()));
    await waitFor(() => expect(data.loading).toBe(false));
    expect(data[field]).toBeNull();
    expect(data.rows).toHaveLength(2);
  });
});
