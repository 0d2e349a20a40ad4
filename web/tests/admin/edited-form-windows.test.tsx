// Who a form names for a change that only its own read showed (no push told of it): the user's
// other window where that window's write, noted in the storage the windows share, carried the value
// read; another administrator where not.
import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({ warnings: [] as string[] }));
vi.mock("sonner", () => ({ toast: { warning: (text: string) => h.warnings.push(text), info: () => {}, success: () => {} } }));

import { requestOf, useEditedForm, type EditedFormHandle } from "@/components/admin/use-edited-form";

type F = { url: string; company: string };
const STORED: F = { url: "http://127.0.0.1:9000", company: "Velk Trading LLC" };
const LABELS: Record<string, string> = { url: "Tally URL", company: "Company Name" };
const OWN = { things: () => ["tally-settings"], formOf: (p: unknown) => requestOf(p) as Partial<F> | null };

function Form({ handle }: { handle: { current: EditedFormHandle<F> | null } }) {
  handle.current = useEditedForm<F>("tallySettings", STORED, (k) => LABELS[k] ?? k, OWN);
  return null;
}

/** A write the other window noted in the shared storage, as it does before sending. */
const noted = (things: string[], request: Partial<F>) =>
  localStorage.setItem("velk:window-writes", JSON.stringify([{ client: "other-window", seq: 1, things, command: "save_tally_settings", params: { request } }]));

const ROWS: Array<{ name: string; log?: () => void; by: string }> = [
  { name: "the other window saved the value read", log: () => noted(["tally-settings"], { ...STORED, url: "http://10.0.0.5:9000" }), by: "your other window" },
  { name: "the other window saved another value", log: () => noted(["tally-settings"], { ...STORED, url: "http://10.0.0.9:9000" }), by: "another administrator" },
  { name: "the other window saved the value, of another thing", log: () => noted(["backup-settings"], { ...STORED, url: "http://10.0.0.5:9000" }), by: "another administrator" },
  { name: "nothing of the other window's", by: "another administrator" },
];

beforeEach(() => {
  localStorage.clear();
  h.warnings = [];
});

describe("a change found only by the form's own read before its save", () => {
  it.each(ROWS)("$name: named $by", async ({ log, by }) => {
    log?.();
    const handle: { current: EditedFormHandle<F> | null } = { current: null };
    render(<Form handle={handle} />);
    act(() => handle.current!.edit({ url: "http://10.0.0.7:9000" }));
    const send = vi.fn();
    let done: unknown;
    await act(async () => {
      done = await handle.current!.submit({ read: async () => ({ ...STORED, url: "http://10.0.0.5:9000" }), send });
    });
    expect(done).toEqual({ kind: "held" });
    expect(send).not.toHaveBeenCalled();
    expect(h.warnings).toEqual([`Not saved: ${by} changed Tally URL meanwhile. Check the note and save again.`]);
    expect(handle.current!.clashes).toEqual([{ field: "url", label: "Tally URL", theirs: "http://10.0.0.5:9000", by }]);
  });
});
