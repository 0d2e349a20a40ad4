// Generated interleavings of two saves of one whole-record form, against a model of the server:
// this administrator (A) changes and saves one field, up to twice; B (another administrator, or
// A's own other window) saves another field once. Every request A sends is taken by the server
// and answered in any order, and B's push reaches A late or never. After the last answer: no
// field of B's was put back untold where A's page saw B's value while its save was out (then the
// note names the field and who saved it, with the offer of their value), the form shows what the
// server holds, and A's own other window is never called another administrator (nor another
// administrator A's other window).
import { act, cleanup, renderHook } from "@testing-library/react";
import fc from "fast-check";
import { afterEach, describe, expect, it, vi } from "vitest";

type Rec = Record<string, unknown>;
interface Req {
  kind: "read" | "save";
  payload?: Rec;
  /** The server's state when it took the request (a read), or null before it did. */
  answer: Rec | null;
  delivered: boolean;
  resolve(v: unknown): void;
}

const h = vi.hoisted(() => ({
  state: {} as Record<string, unknown>,
  reqs: [] as Array<{ kind: "read" | "save"; payload?: Record<string, unknown>; answer: Record<string, unknown> | null; delivered: boolean; resolve(v: unknown): void }>,
  toasts: [] as Array<{ text: string; action?: string; id?: unknown }>,
  request(kind: "read" | "save", payload?: Record<string, unknown>) {
    return new Promise((resolve) => h.reqs.push({ kind, payload, answer: null, delivered: false, resolve }));
  },
}));
vi.mock("sonner", () => {
  // A toast with an id replaces the one shown under it, as the toaster does.
  const said = (text: unknown, o?: { action?: { label?: string }; description?: unknown; id?: unknown }) => {
    const t = { text: `${String(text)}${o?.description ? ` | ${String(o.description)}` : ""}`, action: o?.action?.label, id: o?.id };
    const at = o?.id === undefined ? -1 : h.toasts.findIndex((x) => x.id === o.id);
    if (at >= 0) h.toasts[at] = t;
    else h.toasts.push(t);
  };
  return { toast: { warning: said, info: said, success: said, error: said, dismiss: () => {} } };
});
vi.mock("@/lib/server-api", async (original) => ({
  ...(await original<typeof import("@/lib/server-api")>()),
  getTallySettings: () => h.request("read"),
  saveTallySettings: (s: Record<string, unknown>) => h.request("save", s),
  getTallySyncStatus: () => Promise.resolve({ status: "NEVER" }),
  getBackupSettings: () => h.request("read"),
  saveBackupSettings: (s: Record<string, unknown>) => h.request("save", s),
  getAppConfig: () => Promise.resolve({}),
}));

import { useBackupSettings } from "@/components/admin/backup/use-backup-settings";
import { useTallySettings } from "@/components/admin/settings/use-tally-settings";
import { putBackText, PUT_BACK_ACTION } from "@/lib/admin/overwrites";
import { EVENTS } from "@/lib/constants";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

interface FormCase {
  name: string;
  /** The form's name, as its notes are keyed. */
  id: string;
  /** The key its pushes name. */
  pushKey: string;
  /** The things its saves write, as the windows note them. */
  thing: string;
  command: string;
  seed: Rec;
  x: { field: string; values: [string, string] };
  y: { field: string; label: string; value: string };
  /** Mounts the form; answers what it shows of the fields and how A edits and saves. */
  mount(): { shown(): Rec; edit(field: string, value: string): void; save(): void; busy(): boolean };
  /** The server's state as the form shows it. */
  shownOf(state: Rec): Rec;
  /** A save's payload over the state (whole-record commands take it all). */
  apply(state: Rec, payload: Rec): Rec;
}

const tally: FormCase = {
  name: "Tally settings",
  id: "tallySettings",
  pushKey: "tally",
  thing: "tally-settings",
  command: "save_tally_settings",
  seed: { enabled: true, baseUrl: "http://127.0.0.1:9000", companyName: "Velk Trading LLC", requestTimeoutMs: 30000, paymentGroups: [], receiptGroups: [], extraLedgers: [], bankNames: [] },
  x: { field: "companyName", values: ["Northstar Trading LLC", "Eastgate Trading LLC"] },
  y: { field: "baseUrl", label: "Tally URL", value: "http://10.0.0.5:9000" },
  mount() {
    const r = renderHook(() => useTallySettings());
    return {
      shown: () => ({ baseUrl: r.result.current.settings.baseUrl, companyName: r.result.current.settings.companyName }),
      edit: (field, value) => r.result.current.edit({ [field]: value }),
      save: () => void r.result.current.save(),
      busy: () => r.result.current.saving,
    };
  },
  shownOf: (s) => ({ baseUrl: s.baseUrl, companyName: s.companyName }),
  apply: (_s, payload) => ({ ...payload }),
};

const backup: FormCase = {
  name: "backup settings",
  id: "backupSettings",
  pushKey: "backup",
  thing: "backup-settings",
  command: "save_backup_settings",
  seed: {
    enabled: true, schedule: "0 3 * * *", retentionLocalDays: 3, retentionSftpDays: 30, sftpHost: "backup.example.net", sftpPort: 22, sftpUser: "velk",
    sftpDir: "~/backups", authKind: "password", allowLegacySshRsa: false, hasPassword: true,
  },
  x: { field: "schedule", values: ["0 4 * * *", "0 5 * * *"] },
  y: { field: "sftpHost", label: "SFTP Host", value: "sftp.other.example" },
  mount() {
    const r = renderHook(() => useBackupSettings({ count: 0, lastStatus: null } as never));
    return {
      shown: () => ({ schedule: r.result.current.form.schedule, sftpHost: r.result.current.form.sftpHost }),
      edit: (field, value) => r.result.current.edit({ [field]: value }),
      save: () => void r.result.current.save(),
      busy: () => r.result.current.saving,
    };
  },
  shownOf: (s) => ({ schedule: s.schedule, sftpHost: s.sftpHost }),
  apply: (s, payload) => ({ ...s, ...payload }),
};

type By = "another administrator" | "your other window";
const B_CLIENT: Record<By, string> = { "another administrator": "admin-b-page", "your other window": "window-b" };

/** Lets the page run what the answers so far set off. */
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));

async function run(form: FormCase, by: By, choices: number[]) {
  h.state = structuredClone(form.seed);
  h.reqs = [];
  h.toasts = [];
  localStorage.clear();
  const page = form.mount();

  // A's saves: their requests' positions, and what B's value was when the save went and landed.
  const saves: Array<{ from: number; sent?: Req; answeredAt?: number }> = [];
  const b: { saved: boolean; push: "none" | "pending" | "gone" } = { saved: false, push: "none" };
  const pushes: string[] = [];

  function take(r: Req) {
    if (r.answer !== null) return;
    if (r.kind === "read") r.answer = structuredClone(h.state);
    else {
      h.state = form.apply(h.state, r.payload!);
      r.answer = {};
    }
  }
  function deliver(r: Req) {
    r.delivered = true;
    const s = saves.find((q) => q.sent === r);
    if (s) s.answeredAt = h.reqs.length;
    r.resolve(r.kind === "read" ? structuredClone(r.answer) : null);
  }
  const bSaves = () => {
    b.saved = true;
    h.state = { ...h.state, [form.y.field]: form.y.value };
    if (by === "your other window") {
      // The other window notes its write in the storage the windows share before it sends it.
      const log = [{ client: B_CLIENT[by], seq: 1, things: [form.thing], command: form.command, params: { request: { ...h.state } } }];
      localStorage.setItem("velk:window-writes", JSON.stringify(log));
    }
    b.push = "pending";
  };
  const push = () => {
    b.push = "gone";
    pushes.push("b");
    window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { key: form.pushKey, client_id: B_CLIENT[by] } }));
  };

  // The first read, answered.
  for (let i = 0; i < 5 && h.reqs.some((r) => !r.delivered); i++) {
    for (const r of h.reqs.filter((q) => !q.delivered)) take(r), deliver(r);
    await settle();
  }
  expect(page.shown()).toEqual(form.shownOf(h.state));

  let aSaves = 0;
  const trace: string[] = [];
  const named = (name: string, fn: () => void) => Object.assign(fn, { label: name });
  const moves = (): Array<() => void> => {
    const m: Array<() => void> = [];
    if (aSaves < 2 && !page.busy()) {
      m.push(named("A saves", () => {
        page.edit(form.x.field, form.x.values[aSaves]);
        aSaves += 1;
        saves.push({ from: h.reqs.length });
        page.save();
      }));
    }
    if (!b.saved) m.push(named("B saves", bSaves));
    if (b.push === "pending") m.push(named("B's push", push), named("B's push lost", () => void (b.push = "gone")));
    h.reqs.forEach((r, i) => {
      if (r.answer === null) m.push(named(`server takes ${r.kind} ${i}`, () => take(r)));
      else if (!r.delivered) m.push(named(`answer of ${r.kind} ${i}`, () => deliver(r)));
    });
    return m;
  };
  const step = async (m: () => void) => {
    trace.push((m as { label?: string }).label ?? "drain");
    act(m);
    await settle();
    // The request a save sends is the first save request after its press.
    for (const s of saves) s.sent ??= h.reqs.slice(s.from).find((r) => r.kind === "save");
  };
  for (const c of choices) {
    const m = moves();
    if (m.length === 0) break;
    await step(m[c % m.length]);
  }
  // Every request taken and answered, B's push sent late where it is still due.
  for (let i = 0; i < 50; i++) {
    const open = h.reqs.find((r) => !r.delivered);
    if (open) await step(named(`drain ${open.kind} ${h.reqs.indexOf(open)}`, () => (take(open), deliver(open))));
    else if (b.push === "pending") await step(named("B's push, late", push));
    else break;
  }
  expect(h.reqs.every((r) => r.delivered)).toBe(true);

  // The form shows what the server holds; B's field only where A's page heard of B's save (its
  // push, or a read that showed it): with the push lost, nothing tells the page of it.
  const heard = pushes.length > 0 || h.reqs.some((r) => r.kind === "read" && r.answer![form.y.field] === form.y.value);
  const want = form.shownOf(h.state);
  if (!heard) want[form.y.field] = page.shown()[form.y.field];
  expect(page.shown(), `${trace.join(", ")}\n${h.toasts.map((t) => t.text).join("\n")}`).toEqual(want);
  const texts = h.toasts.map((t) => t.text);
  // Who saved is named as who it was.
  const wrongly = by === "your other window" ? /another administrator/i : /your other window/i;
  expect(texts.filter((t) => wrongly.test(t)), trace.join(", ")).toEqual([]);
  const notes = h.toasts.filter((t) => t.text.startsWith("Your save put back"));
  const seeded = form.seed[form.y.field];
  // A save that put B's value back, where a read the page sent between its press and its answer
  // showed B's value (whenever it answered), says so, whole. (Without one, B's window is told.)
  const sawTheirs = (s: (typeof saves)[number]) =>
    h.reqs.slice(s.from, s.answeredAt).some((r) => r.kind === "read" && r.answer![form.y.field] === form.y.value);
  const putBack = saves.find((s) => s.sent && s.sent.payload![form.y.field] === seeded && b.saved && sawTheirs(s) && h.state[form.y.field] === seeded);
  if (putBack) {
    expect(notes, trace.join(", ")).toEqual([{ id: `put-back:${form.id}`, text: putBackText(by, [{ label: form.y.label, theirs: form.y.value, now: seeded }]), action: PUT_BACK_ACTION }]);
  }
  // Never a note of a put back that did not happen.
  if (h.state[form.y.field] === form.y.value) expect(notes).toEqual([]);
}

describe.each([tally, backup])("$name: two saves of the form in any order", (form) => {
  it.each<By>(["another administrator", "your other window"])("B is %s", async (by) => {
    await fc.assert(
      fc.asyncProperty(fc.array(fc.nat({ max: 11 }), { minLength: 4, maxLength: 16 }), async (choices) => {
        cleanup();
        await run(form, by, choices);
      }),
      // A longer search: VELK_FC_SEED and VELK_FC_RUNS.
      { seed: Number(process.env.VELK_FC_SEED ?? 81), numRuns: Number(process.env.VELK_FC_RUNS ?? 80) },
    );
  });
});

// Sequences the generator found, kept: a push's read that went while the save read the form,
// answered only after the user's next save had read it again.
describe("kept sequences", () => {
  it.each([
    { form: tally, by: "another administrator" as By, choices: [0, 3, 0, 0, 0, 0, 3, 3, 1, 9, 0, 0, 0] },
    { form: tally, by: "your other window" as By, choices: [0, 3, 0, 0, 0, 0, 3, 3, 1, 9, 0, 0, 0] },
  ])("$form.name, B is $by: $choices", async ({ form, by, choices }) => {
    await run(form, by, choices);
  });
});
