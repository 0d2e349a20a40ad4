// What a form knows of its whole-record saves on their way, for telling what one put back. A
// read for a push may answer in any order with the form's saves: a copy that a save's own read
// followed is dropped; one that went with a save (out, or reading the form before it went) and
// answers after it may show the server before that save landed, so it is not shown (the save
// reads again after its answer) and what it shows of another user's is checked against that save.
import type { FormValues } from "./edited-form";
import { noteSeen, saveOut, type SaveOut } from "./overwrites";

/** A read for a push, as it went out: the save out then, if one was, and how many saves had read and gone. */
export interface ReadMark {
  during: number | null;
  reads: number;
  sent: number;
}

/** A save answered lately that another user's save was seen or pushed during, with its one press to put back. */
export interface Ended<F extends FormValues> {
  going: SaveOut<F>;
  putBack?: (theirs: Partial<F>) => void;
}

/** Where a copy read for a push goes: dropped, checked against a save answered since, or taken. */
export type Landing = { kind: "drop" } | { kind: "late"; save: number } | { kind: "take" };

const KEPT = 4;

export class SaveWatch<F extends FormValues> {
  /** The save on its way, and what other users' saves showed meanwhile. */
  out: SaveOut<F> | null = null;
  private ended = new Map<number, Ended<F>>();
  // The saves that read the form just before they went; the ids of those that went.
  private reads = 0;
  private sentIds: number[] = [];
  // A save reading the form before it goes: pushes meanwhile, and what their reads showed.
  private phase: { pushed: boolean; seen: Partial<F> } | null = null;

  /** As a read for a push goes out: a push while a save is out or reading has it read again after its answer. */
  reading(): ReadMark {
    if (this.out) this.out = { ...this.out, pushed: true };
    else if (this.phase) this.phase.pushed = true;
    return { during: this.out?.id ?? null, reads: this.reads, sent: this.sentIds.length };
  }

  /** Where the copy a read for a push (`mark`) answered goes. */
  landing(mark: ReadMark, stored: Partial<F>): Landing {
    // Checked against the save it went with even when a later save has read the form since.
    const save = mark.during ?? this.sentIds[mark.sent];
    if (save !== undefined && save !== this.out?.id) return { kind: "late", save };
    if (mark.reads !== this.reads) return { kind: "drop" };
    if (save === undefined && this.phase) this.phase.seen = { ...this.phase.seen, ...stored };
    return { kind: "take" };
  }

  /** A save reads the form before it goes. */
  startRead(): void {
    this.reads += 1;
    this.phase = { pushed: false, seen: {} };
  }

  /** The save read goes nowhere (held, or nothing to send). */
  dropRead(): void {
    this.phase = null;
  }

  /** The save goes: what pushes showed while it read the form, older or newer than its read, it sent over. */
  start(values: F, changed: Array<keyof F & string>): void {
    const phase = this.phase;
    this.phase = null;
    const out = saveOut(values, changed);
    this.out = phase ? { ...noteSeen(out, phase.seen), pushed: phase.pushed } : out;
    this.sentIds.push(out.id);
  }

  /** The save's answer came (or its send failed): it is out no longer. */
  finish(values: F, changed: Array<keyof F & string>): SaveOut<F> {
    const going = this.out ?? saveOut(values, changed);
    this.out = null;
    return going;
  }

  /** A stored copy taken in while the save is out. */
  noteOut(stored: Partial<F>): void {
    if (this.out) this.out = noteSeen(this.out, stored);
  }

  /** Keeps an answered save for the reads that went with it. */
  keep(done: Ended<F>): void {
    this.ended.set(done.going.id, done);
    for (const id of [...this.ended.keys()].slice(0, -KEPT)) this.ended.delete(id);
  }

  kept(id: number): Ended<F> | undefined {
    return this.ended.get(id);
  }
}
