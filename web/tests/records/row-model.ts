// A record's open row for a user who does not wait, as a model: the row's real step and save
// queue, the real write path (one write of a record at a time, held saves kept by the path), and
// the row's save as its hook does it (a snapshot sent, the answer settling only what it sent),
// against a server whose answers come when the generated sequence says: answered, lost in a drop
// (stored, outcome unknown until a push shows it), or late. Shared by the generated test and the
// bench script that runs it for longer.
import fc from "fast-check";

import { afterWrite } from "@/lib/api/held-saves";
import { isWriteBusy, isWriteUnknown, runWrite, settleWrite, writeState } from "@/lib/api/write";
import { changesSince, createSaveQueue, OPENED, thrownAway as letGo, typedElsewhere, typedIn, rowStep, type RowEffect, type RowEvent, type RowState } from "@/lib/records/row";
import { UnansweredError } from "@/lib/ws/requests";

export const FIELDS = ["amount", "ref"] as const;
export type Field = (typeof FIELDS)[number];
type Values = Record<Field, string>;

const ORIGINAL: Values = { amount: "1250", ref: "R0" };
const differing = (a: Values, b: Values) => FIELDS.filter((f) => a[f] !== b[f]);

let worlds = 0;

/** The server, the page's list of the record, and what the user did and meant. */
export class World {
  readonly key = `row-model-${++worlds}`;
  stored: Values = { ...ORIGINAL };
  /** The page's copy of the record, as its answers and pushes brought it. */
  list: Values = { ...ORIGINAL };
  /** Requests the server received and has not answered. */
  pending: { changes: Partial<Values>; resolve: () => void; reject: (e: unknown) => void }[] = [];
  writes = 0;
  presses = 0;
  typedEver: Record<Field, Set<string>> = { amount: new Set(), ref: new Set() };
  /** The value the user last typed in each box and did not throw away (Discard, Cancel). */
  intent: Record<Field, string | null> = { amount: null, ref: null };
  /** Whether the user asked for a save (Enter, Tab, Save & Close, another row) since typing in the box last. */
  pressed: Record<Field, boolean> = { amount: false, ref: false };
  row: Row | null = null;

  press(): void {
    this.presses += 1;
    for (const f of FIELDS) this.pressed[f] = true;
  }

  send(changes: Partial<Values>): Promise<void> {
    this.writes += 1;
    return new Promise((resolve, reject) => this.pending.push({ changes, resolve, reject }));
  }

  open(): Row {
    this.row ??= new Row(this);
    return this.row;
  }
}

/** The open row as its hook runs it: values, snapshot, the step, the save queue. */
export class Row {
  machine: RowState = { ...OPENED };
  values: Values;
  base: Values;
  keys = 0;
  closed = false;
  private ended: "unknown" | "busy" | null = null;
  private sent: Field[] = [];
  private settledSent: Field[] = [];
  private readonly queue = createSaveQueue(async (request) => {
    this.ended = null;
    this.sent = [];
    const ok = await this.task(request.close);
    this.step({ type: "answer", outcome: ok ? "saved" : (this.ended ?? "refused"), changed: this.changed(), sent: this.sent, close: request.close });
    return ok;
  });

  constructor(private readonly world: World) {
    this.values = { ...world.list };
    this.base = { ...world.list };
  }

  changed = () => differing(this.values, this.base).length > 0;
  /** A save is out and the row holds what it did not send. */
  outOfStep = () => {
    const { phase, resume } = this.machine;
    const out = ["saving", "unknown", "held"].includes(phase === "asking" ? resume : phase) && this.lastSent !== null && differing(this.values, this.lastSent).length > 0;
    const moved = this.machine.typed.some((f) => this.values[f as Field] !== this.world.list[f as Field]);
    return out || (this.machine.typed.length > 0 && writeState(this.world.key) !== "idle") || moved;
  };
  lastSent: Values | null = null;

  step(event: RowEvent): void {
    const { state, effects } = rowStep(this.machine, event);
    this.machine = state;
    for (const effect of effects) this.carry(effect);
  }

  private carry(effect: RowEffect): void {
    if (effect.type === "save") void this.queue.trigger({ close: effect.close });
    else if (effect.type === "close") this.finish();
  }

  /** The page heard the record stored as the list now shows it. */
  pushed(): void {
    if (this.closed) return;
    const moved = FIELDS.filter((f) => this.world.list[f] !== this.base[f]);
    // Every change the model's page hears is its own writes'.
    const { state, effects } = rowStep(this.machine, { type: "push", moved, mine: moved });
    this.machine = state;
    for (const effect of effects) {
      if (effect.type !== "take") continue;
      for (const f of effect.fields as Field[]) {
        if (this.values[f] !== this.base[f]) continue;
        this.values = { ...this.values, [f]: this.world.list[f] };
        this.base = { ...this.base, [f]: this.world.list[f] };
      }
    }
  }

  type(field: Field, value: string): void {
    this.keys += 1;
    typedIn(this.world.key, field, this);
    this.step({ type: "key", field });
    this.values = { ...this.values, [field]: value };
  }

  finish(): void {
    this.closed = true;
    this.queue.dropWaiting();
    if (this.world.row === this) this.world.row = null;
  }

  /** The row leaves the table without closing itself. */
  gone(): void {
    if (this.world.row === this) this.world.row = null;
    if (!this.closed) this.step({ type: "gone", changed: this.changed() || this.outOfStep(), creates: false });
  }

  private settle(): void {
    const { phase, resume } = this.machine;
    const waits = phase === "unknown" || phase === "held" || (phase === "asking" && (resume === "unknown" || resume === "held"));
    const sent = this.settledSent;
    this.settledSent = [];
    if (waits && !this.closed) this.step({ type: "settlement", changed: this.changed(), sent });
  }

  private async task(close: boolean): Promise<boolean> {
    if (this.closed) return true;
    const values = { ...this.values };
    // A field typed over since in another row of the record is that row's to send.
    for (const f of typedElsewhere(this.world.key, FIELDS, this) as Field[]) values[f] = this.base[f];
    const elsewhere = typedElsewhere(this.world.key, FIELDS, this);
    const typed = this.machine.typed.filter((f) => !elsewhere.includes(f));
    const changes = changesSince(values, this.base, this.world.list, { dateFields: [] }, typed, writeState(this.world.key) !== "idle") as Partial<Values>;
    const fields = Object.keys(changes) as Field[];
    if (fields.length === 0) {
      if (close) this.finish();
      return true;
    }
    const keysAtSend = this.keys;
    this.lastSent = values;
    this.sent = fields;
    try {
      await runWrite("model_write" as never, { changes } as never, () => this.world.send(changes) as never, { key: this.world.key });
    } catch (error) {
      if (isWriteUnknown(error)) {
        void error.settled.then((how) => {
          if (how.kind !== "done") return;
          this.base = { ...this.base, ...changes };
          this.settledSent = fields.filter((f) => this.values[f] === values[f]);
        });
      }
      if (isWriteUnknown(error) || isWriteBusy(error)) {
        this.ended = isWriteUnknown(error) ? "unknown" : "busy";
        afterWrite(error.key, () => this.settle());
        return false;
      }
      throw error;
    }
    const typedSince = this.keys !== keysAtSend && differing(this.values, values).length > 0;
    this.sent = fields.filter((f) => this.values[f] === values[f]);
    this.base = { ...this.base, ...changes };
    this.world.list = { ...this.world.list, ...changes };
    // The page hears the answer: another open row of the record takes it in.
    if (this.world.row && this.world.row !== this) this.world.row.pushed();
    if (close && !typedSince && this.machine.waiting === null) this.finish();
    return true;
  }
}

/** Lets the page's tasks run: promise jobs, the held saves' own tasks, the queue's next save. */
export async function idle(): Promise<void> {
  for (let i = 0; i < 4; i++) await new Promise((r) => setImmediate(r));
}

type Cmd = fc.AsyncCommand<object, World>;
const command = (name: string, run: (w: World) => void): Cmd => ({
  check: () => true,
  run: async (_m, w) => {
    run(w);
    await idle();
  },
  toString: () => name,
});

// The user throws away what the row holds unsaved.
const thrownAway = (w: World, row: Row, typed: readonly Field[] = []) => {
  const out = row.outOfStep() && row.lastSent ? differing(row.values, row.lastSent) : [];
  const fields = [...differing(row.values, row.base), ...out, ...typed];
  for (const f of fields) w.intent[f] = null;
  letGo(w.key, fields, row);
};

/** The user's and the server's moves, one by one. */
export const moves = {
  type: (field: Field, value: string) =>
    command(`type ${field} ${value}`, (w) => {
      w.open().type(field, value);
      w.typedEver[field].add(value);
      w.intent[field] = value;
      w.pressed[field] = false;
    }),
  enter: command("Enter", (w) => {
    if (!w.row) return;
    w.press();
    w.row.step({ type: "enter", close: true });
  }),
  tab: (field: Field) =>
    command(`Tab from ${field}`, (w) => {
      if (!w.row) return;
      w.press();
      w.row.step({ type: "leave", field, to: "row", rule: "now" });
    }),
  escape: (choice: "stay" | "discard" | "save") =>
    command(`Escape, then ${choice}`, (w) => {
      const row = w.row;
      if (!row) return;
      const typed = row.machine.typed as Field[];
      const out = row.machine.phase === "saving";
      row.step({ type: "escape", changed: row.changed() || row.outOfStep() });
      // Closed at once, nothing of the row's unsaved: what was typed back to it is let go; what
      // the save that is out sent is on its way, still meant.
      if (row.closed && out) return void letGo(w.key, typed, row);
      if (row.closed) return void thrownAway(w, row, typed);
      if (row.machine.phase !== "asking") return;
      if (choice === "discard") thrownAway(w, row, typed);
      if (choice === "save") w.press();
      row.step({ type: "dialog-close", dialog: "question", choice });
    }),
  cancel: command("the row's Cancel", (w) => {
    if (!w.row) return;
    thrownAway(w, w.row, w.row.machine.typed as Field[]);
    w.row.step({ type: "cancel" });
  }),
  other: command("open another row", (w) => {
    if (!w.row) return;
    w.press();
    w.row.gone();
  }),
  answer: command("the server answers", (w) => answer(w)),
  lose: command("the answer is lost in a drop (stored)", (w) => lose(w)),
  push: command("a push shows the lost write", (w) => settle(w)),
};

export const commands = [
  fc.tuple(fc.constantFrom(...FIELDS), fc.constantFrom("1260", "1270", "5010", "5100", "R1", "R2")).map(([field, value]) => moves.type(field, value)),
  fc.constant(moves.enter),
  fc.constantFrom(...FIELDS).map(moves.tab),
  fc.constantFrom("stay" as const, "discard" as const, "save" as const).map(moves.escape),
  fc.constant(moves.cancel),
  fc.constant(moves.other),
  fc.constant(moves.answer),
  fc.constant(moves.lose),
  fc.constant(moves.push),
];

function answer(w: World): void {
  const first = w.pending.shift();
  if (!first) return;
  w.stored = { ...w.stored, ...first.changes };
  first.resolve();
}

function lose(w: World): void {
  const first = w.pending.shift();
  if (!first) return;
  w.stored = { ...w.stored, ...first.changes };
  first.reject(new UnansweredError("Connection closed"));
}

function settle(w: World): void {
  if (writeState(w.key) !== "unknown") return;
  w.list = { ...w.stored };
  w.row?.pushed();
  settleWrite(w.key, { kind: "done", result: undefined });
}

/** Answers and settles everything still out, until nothing moves. */
export async function quiesce(w: World): Promise<void> {
  for (let i = 0; i < 50; i++) {
    await idle();
    if (w.pending.length > 0) answer(w);
    else if (writeState(w.key) === "unknown") settle(w);
    else if (writeState(w.key) === "idle") return;
  }
}

/** What must hold once everything is answered: the faults found, in words; none when it holds. */
export function faults(w: World): string[] {
  const out: string[] = [];
  const row = w.row;
  if (row && !row.closed && ["saving", "unknown", "held"].includes(row.machine.phase)) out.push(`the open row is stuck ${row.machine.phase}`);
  for (const f of FIELDS) {
    const meant = w.intent[f];
    // Not saved yet and not asked to be: the open row shows it.
    const shown = row && !row.closed && row.values[f] === meant && !w.pressed[f];
    if (meant !== null && w.stored[f] !== meant && !shown) out.push(`${f}: ${meant} was typed last, ${w.stored[f]} is stored and nothing says so`);
    if (w.stored[f] !== ORIGINAL[f] && !w.typedEver[f].has(w.stored[f])) out.push(`${f}: ${w.stored[f]} stored, which nobody typed`);
  }
  if (w.writes > w.presses) out.push(`${w.writes} writes for ${w.presses} presses`);
  return out;
}

/** Runs the moves, answers everything still out, and answers the faults found. */
export async function play(cmds: Iterable<Cmd>): Promise<string[]> {
  const world = new World();
  await fc.asyncModelRun(() => ({ model: {}, real: world }), cmds);
  await quiesce(world);
  return faults(world);
}

/** One generated run: the sequence, then everything answered, then the invariant. */
export const property = fc.asyncProperty(fc.commands(commands, { maxCommands: 30, size: "max" }), async (cmds) => {
  const found = await play(cmds);
  if (found.length > 0) throw new Error(found.join("; "));
});
