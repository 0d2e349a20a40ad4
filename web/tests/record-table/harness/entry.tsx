// A bare page that mounts the record table's tools on their own, with the real client and API
// layer, so the browser tests can drive them against the test server.
import { useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { Toaster } from "sonner";

import { CellHistoryPopover, RecordHistoryDialog } from "../../../components/record-table/history";
import { FieldErrorTooltip, FieldMemoryInput, MaskedDateInput } from "../../../components/record-table/inputs";
import { PageSettingsDialog, type PageSettingsDialogProps } from "../../../components/record-table/settings";
import * as api from "../../../lib/server-api";
import { wsClient } from "../../../lib/ws-client";

type Row = Record<string, unknown> & { id: number | string };

interface HistoryTableProps {
  entityType: string;
  records: Row[];
  fields: string[];
  visibleFields?: string[];
}

function HistoryTable({ entityType, records, fields, visibleFields }: HistoryTableProps) {
  const [historyOf, setHistoryOf] = useState<Row | null>(null);
  return (
    <div className="p-6">
      <table className="w-full border text-sm">
        <thead>
          <tr>
            {fields.map((f) => (
              <th key={f} className="border px-2 py-1 text-left">
                {f}
              </th>
            ))}
            <th className="border px-2 py-1" />
          </tr>
        </thead>
        <tbody>
          {records.map((r) => (
            <tr key={String(r.id)} data-row={String(r.id)}>
              {fields.map((f) => (
                <td key={f} className="border px-2 py-1" data-cell={`${r.id}:${f}`}>
                  <CellHistoryPopover entityType={entityType} entityId={r.id} field={f}>
                    <span className="block min-h-5 pr-4">{String(r[f] ?? "")}</span>
                  </CellHistoryPopover>
                </td>
              ))}
              <td className="border px-2 py-1">
                <button type="button" className="text-xs underline" onClick={() => setHistoryOf(r)}>
                  View History
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {historyOf && (
        <RecordHistoryDialog
          entityType={entityType}
          entityId={historyOf.id}
          isOpen
          onOpenChange={(open) => !open && setHistoryOf(null)}
          title={`History for ${String(historyOf.party ?? historyOf.favoredTo ?? "")}`}
          visibleFields={visibleFields}
        />
      )}
    </div>
  );
}

function Inputs({ format }: { format?: string }) {
  const [date, setDate] = useState("");
  const [status, setStatus] = useState("empty");
  const [text, setText] = useState("");
  const [saved, setSaved] = useState<string | null>(null);
  const error = status === "partial" || status === "invalid" ? { message: "Invalid date" } : null;
  return (
    <div className="w-80 space-y-6 p-6 pt-16">
      <FieldErrorTooltip error={error}>
        <MaskedDateInput name="pvDate" format={format} value={date} onChange={(e) => setDate(e.target.value)} onStatusChange={setStatus} />
      </FieldErrorTooltip>
      <div data-testid="date-value">{date}</div>
      <div data-testid="date-status">{status}</div>
      <FieldMemoryInput tableId="bank-payments" columnId="description" value={text} onChange={setText} linkedColumnId="favoredTo" linkedValue="Acme" variant="popover" onBlur={() => setSaved(text)} />
      <div data-testid="memory-value">{saved ?? ""}</div>
    </div>
  );
}

let root: Root | null = null;

function mount(view: string, props: Record<string, unknown>) {
  const el = document.getElementById("root")!;
  root?.unmount();
  root = createRoot(el);
  const body =
    view === "settings" ? (
      <div className="p-6">
        <PageSettingsDialog {...(props as unknown as PageSettingsDialogProps)} />
      </div>
    ) : view === "history" ? (
      <HistoryTable {...(props as unknown as HistoryTableProps)} />
    ) : (
      <Inputs {...(props as { format?: string })} />
    );
  root.render(
    <>
      {body}
      <Toaster position="bottom-right" />
    </>,
  );
}

(window as unknown as { harness: unknown }).harness = { api, wsClient, mount };
