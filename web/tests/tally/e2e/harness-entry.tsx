// A bare page that mounts the Tally and narration pieces with plain props, as the record pages
// will, over the real client and API layer.
import { useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { Toaster } from "sonner";

import { CopyNarrationButton } from "../../../components/narrations/copy-narration-button";
import { NarrationText } from "../../../components/narrations/narration-text";
import { LedgerPicker } from "../../../components/tally/ledger-picker";
import { TallyFlagCell } from "../../../components/tally/tally-flag-cell";
import { TallyPostProvider } from "../../../components/tally/tally-post-provider";
import * as api from "../../../lib/server-api";
import { TALLY_FLAGS } from "../../../lib/tally";
import { wsClient } from "../../../lib/ws-client";

type Row = Record<string, unknown> & { id: number };
const w = window as unknown as { velk: unknown; __events: string[]; __rowUpdates: Row[]; __rows: Row[] };
w.__events = [];
w.__rowUpdates = [];
w.__rows = [];
// Changes a listed row from outside, as an event of another user's save would.
let changeRow: (id: number, changes: Record<string, unknown>) => void = () => {};

let root: Root | null = null;
function mount(node: React.ReactNode) {
  let host = document.getElementById("harness");
  if (!host) {
    host = document.createElement("div");
    host.id = "harness";
    host.className = "p-6";
    document.body.appendChild(host);
  }
  root ??= createRoot(host);
  root.render(
    <>
      {node}
      <Toaster position="top-right" richColors />
    </>,
  );
}

function Picker({ id, filter, initial = "" }: { id: string; filter: "payment" | "receipt"; initial?: string }) {
  const [value, setValue] = useState(initial);
  const log = (what: string) => w.__events.push(`${id}:${what}`);
  return (
    <div className="w-80 space-y-1" data-picker={id}>
      <LedgerPicker
        filter={filter}
        value={value}
        placeholder="Select..."
        onChange={(text) => {
          setValue(text);
          log(`change ${text}`);
        }}
        onEnter={() => log("enter")}
        onEscape={() => log("escape")}
        onBlur={() => log("blur")}
      />
      <output data-value={id}>{value}</output>
    </div>
  );
}

function Posting({ kind, initial }: { kind: string; initial: Row[] }) {
  const [rows, setRows] = useState(initial);
  w.__rows = rows;
  changeRow = (id, changes) => setRows((list) => list.map((r) => (r.id === id ? { ...r, ...changes } : r)));
  const flags = TALLY_FLAGS.filter((f) => f.recordKinds.includes(kind as never));
  return (
    <TallyPostProvider
      onRowUpdate={(row) => {
        w.__rowUpdates.push(row as unknown as Row);
        setRows((list) => list.map((r) => (r.id === (row as unknown as Row).id ? { ...r, ...(row as unknown as Row) } : r)));
      }}
      onRowPatch={(id, changes) => changeRow(Number(id), changes)}
    >
      <table className="text-sm">
        <thead>
          <tr>
            <th className="px-2 text-left">Id</th>
            {flags.map((f) => (
              <th key={f.kind} className="px-2 text-left">
                {f.columnLabel}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.id} data-row={row.id}>
              <td className="px-2">{row.id}</td>
              {flags.map((f) => (
                <td key={f.kind} className="px-2">
                  <TallyFlagCell
                    entityType={kind}
                    entityId={row.id}
                    flagKind={f.kind}
                    value={row[f.field]}
                    row={row}
                    fallback={<input type="checkbox" data-fallback={f.kind} readOnly checked={row[f.field] === "Yes"} />}
                  />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </TallyPostProvider>
  );
}

w.velk = {
  api,
  wsClient,
  async signIn(host: string) {
    await wsClient.connect(host);
    await api.login("1234");
  },
  mountPickers(initial: Record<string, string> = {}) {
    mount(
      <div className="flex gap-6">
        <Picker id="pay1" filter="payment" initial={initial.pay1} />
        <Picker id="pay2" filter="payment" />
        <Picker id="rec" filter="receipt" />
      </div>,
    );
  },
  mountPosting(kind: string, rows: Row[]) {
    mount(<Posting kind={kind} initial={rows} />);
  },
  changeRow(id: number, changes: Record<string, unknown>) {
    changeRow(id, changes);
  },
  mountCopy(text: string) {
    mount(<CopyNarrationButton text={text} />);
  },
  // As in a table cell of the lists' width.
  mountNarration(text: string) {
    mount(
      <table className="w-[300px] table-fixed border text-sm">
        <tbody>
          <tr>
            <td className="px-2 py-1">
              <NarrationText text={text} />
            </td>
          </tr>
        </tbody>
      </table>,
    );
  },
};
