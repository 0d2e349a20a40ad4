// @vitest-environment jsdom
// A record row's attachment removed from its chip, under each way the removal can end without an
// answer saying done: refused or not sent (held behind the same write), it comes back; unanswered,
// it stays out with the one "not answered yet" toast, never a failure, until the write is settled.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({ deleteAttachment: vi.fn() }));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));

vi.mock("@/lib/server-api", async (original) => ({ ...(await original<typeof import("@/lib/server-api")>()), ...api }));
vi.mock("@/lib/logger", () => ({ AppLogger: { error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() } }));
vi.mock("sonner", () => ({ toast: toasts }));
// The chip as a plain remove button; the viewer and the dialog are not opened here.
vi.mock("@/components/documents/attachment-chip", () => ({
  AttachmentChip: ({ onDelete }: { onDelete?: () => void }) => createElement("button", { title: "Remove attachment", onClick: onDelete }),
}));
vi.mock("@/components/documents/document-viewer", () => ({ DocumentViewer: () => null }));
vi.mock("@/components/documents/attach-documents-dialog", () => ({ AttachDocumentsDialog: () => null }));

import { RowDocuments } from "@/components/record-row/row-documents";
import type { RecordRowState } from "@/components/record-row/use-record-row";
import { WriteBusyError, WriteRefusedError, WriteUnknownError } from "@/lib/server-api";

afterEach(cleanup);

describe("an attachment removal that was not answered done", () => {
  it.each([
    { ending: "refused", error: () => new WriteRefusedError("File is locked"), kept: true, toast: "error" },
    { ending: "not sent, the same write still out", error: () => new WriteBusyError("delete_attachment:1", true, "delete_attachment"), kept: true, toast: "info" },
    {
      ending: "unanswered",
      error: () => new WriteUnknownError("delete_attachment", "delete_attachment:1", new Error("dropped"), 0, new Promise(() => {})),
      kept: false,
      toast: "warning",
    },
  ] as const)("$ending", async ({ error, kept, toast }) => {
    vi.clearAllMocks();
    api.deleteAttachment.mockRejectedValue(error());
    let documents: unknown = [{ path: "docs/invoice.pdf", type: "INVOICE" }];
    const row = {
      record: { id: 1 },
      get values() {
        return { documents };
      },
      current: () => ({ documents }),
      setField: (field: string, value: unknown) => void (field === "documents" && (documents = value)),
    } as unknown as RecordRowState;
    const view = render(createElement(RowDocuments, { row, kind: "BANK_PAYMENT", entityName: "BankPayment" }));
    await act(async () => void fireEvent.click(view.getByTitle("Remove attachment")));
    expect(api.deleteAttachment).toHaveBeenCalledWith("BANK_PAYMENT", 1, "docs/invoice.pdf");
    expect((documents as unknown[]).length).toBe(kept ? 1 : 0);
    expect(toasts[toast]).toHaveBeenCalledTimes(1);
    for (const other of ["error", "warning", "info", "success"] as const) if (other !== toast) expect(toasts[other]).not.toHaveBeenCalled();
  });
});
