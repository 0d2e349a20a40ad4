// The open row's state × event table, whole: each cell is the phase after the event, what the
// row then does, and every other part of its state that moved. The AMOUNT box holds the focus
// where the row has one; the user typed in it where the phase says so.
import { describe, expect, it } from "vitest";

import { OPENED, ROW_DIALOGS, rowStep, type RowEffect, type RowEvent, type RowState } from "@/lib/records/row";

// The states the table starts from, by name: each phase, and the two that wait for a save of
// their own (a late save due, a correction typed and saved while a save is out).
const STATES: Record<string, RowState> = {
  untouched: { ...OPENED, focused: "amount" },
  typed: { ...OPENED, phase: "typed", resume: "typed", focused: "amount", typed: ["amount"] },
  "typed, late save due": { ...OPENED, phase: "typed", resume: "typed", focused: "party", typed: ["party"], later: { close: false } },
  saving: { ...OPENED, phase: "saving", typed: ["amount"] },
  "saving, Enter again": { ...OPENED, phase: "saving", focused: "amount", typed: ["amount"], waiting: { close: true }, since: ["amount"] },
  unknown: { ...OPENED, phase: "unknown", focused: "amount", typed: ["amount"] },
  held: { ...OPENED, phase: "held", focused: "amount", typed: ["amount"], waiting: { close: false } },
  asking: { ...OPENED, phase: "asking", resume: "typed", focused: "amount", typed: ["amount"] },
};

const EVENTS: Record<string, RowEvent> = {
  focus: { type: "focus", field: "party" },
  key: { type: "key", field: "amount" },
  "leave the row": { type: "leave", field: "amount", to: "out", rule: "now" },
  "leave for the next box": { type: "leave", field: "amount", to: "row", rule: "now" },
  "leave a late-saving box": { type: "leave", field: "amount", to: "row", rule: "later" },
  Enter: { type: "enter" },
  "leave the row from its button": { type: "leave-row" },
  "Escape, changed": { type: "escape", changed: true },
  "Escape, unchanged": { type: "escape", changed: false },
  "the row's Cancel": { type: "cancel" },
  "question opens": { type: "dialog-open", dialog: "question" },
  ...Object.fromEntries(ROW_DIALOGS.map((dialog) => [`${dialog} dialog opens`, { type: "dialog-open", dialog }])),
  Stay: { type: "dialog-close", dialog: "question", choice: "stay" },
  Discard: { type: "dialog-close", dialog: "question", choice: "discard" },
  "Save & Close": { type: "dialog-close", dialog: "question", choice: "save" },
  "push of AMOUNT and PARTY": { type: "push", moved: ["amount", "party"] },
  "answer: saved": { type: "answer", outcome: "saved", changed: false, sent: ["amount"] },
  "answer: saved, typed since": { type: "answer", outcome: "saved", changed: true, sent: ["amount"] },
  "answer: refused": { type: "answer", outcome: "refused", changed: true, sent: ["amount"] },
  "answer: unknown": { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] },
  "answer: busy": { type: "answer", outcome: "busy", changed: true, sent: [], close: true },
  settlement: { type: "settlement", changed: false },
  "late save's time": { type: "timer" },
  "unique check: free": { type: "unique", free: true, to: "row", rule: "now" },
  "unique check: taken": { type: "unique", free: false, to: "row", rule: "now" },
  "row gone, changed": { type: "gone", changed: true, creates: false },
  "row gone, unchanged": { type: "gone", changed: false, creates: false },
  "new row gone, typed in": { type: "gone", changed: true, creates: true },
};

// phase after | effects | every other part of the state that changed. Effects: "save!" closes the
// row; "hold" and "tell" name their fields; "wait": the user is told the save waits behind the
// unknown one; "unsaved": told a new row was not saved. Changes: a list's items added (+) or gone
// (-); "waiting"/"later" the save that waits ("close", "stay" or "none"); any other field's new value.
const TABLE: Record<string, Record<string, string>> = {
  focus: {
    "untouched": "untouched | select party | focused party",
    "typed": "typed | select party | focused party",
    "typed, late save due": "typed | select party",
    "saving": "saving | select party | focused party",
    "saving, Enter again": "saving | select party | focused party",
    "unknown": "unknown | select party | focused party",
    "held": "held | select party | focused party",
    "asking": "asking | select party | focused party",
  },
  key: {
    "untouched": "typed |  | typed +amount",
    "typed": "typed | ",
    "typed, late save due": "typed |  | focused amount, typed +amount",
    "saving": "saving |  | focused amount, since +amount",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "asking | ",
  },
  "leave the row": {
    "untouched": "saving | save! | focused none",
    "typed": "saving | save! | focused none",
    "typed, late save due": "saving | save! | later none",
    "saving": "saving |  | waiting close",
    "saving, Enter again": "saving |  | focused none",
    "unknown": "held | wait | focused none, waiting close",
    "held": "held | wait | focused none, waiting close",
    "asking": "asking | ",
  },
  "leave for the next box": {
    "untouched": "saving | save | focused none",
    "typed": "saving | save | focused none",
    "typed, late save due": "saving | save | later none",
    "saving": "saving |  | waiting stay",
    "saving, Enter again": "saving |  | focused none",
    "unknown": "held | wait | focused none, waiting stay",
    "held": "held | wait | focused none",
    "asking": "asking | ",
  },
  "leave a late-saving box": {
    "untouched": "untouched | save-later | focused none, later stay",
    "typed": "typed | save-later | focused none, later stay",
    "typed, late save due": "typed | save-later",
    "saving": "saving | save-later | later stay",
    "saving, Enter again": "saving | save-later | focused none, later stay",
    "unknown": "held | wait | focused none, waiting stay",
    "held": "held | wait | focused none",
    "asking": "asking | ",
  },
  Enter: {
    "untouched": "saving | save!",
    "typed": "saving | save!",
    "typed, late save due": "saving | save! | later none",
    "saving": "saving |  | waiting close",
    "saving, Enter again": "saving | ",
    "unknown": "held | wait | waiting close",
    "held": "held | wait | waiting close",
    "asking": "asking | ",
  },
  "leave the row from its button": {
    "untouched": "saving | save!",
    "typed": "saving | save!",
    "typed, late save due": "saving | save! | later none",
    "saving": "saving |  | waiting close",
    "saving, Enter again": "saving | ",
    "unknown": "held | wait | waiting close",
    "held": "held | wait | waiting close",
    "asking": "asking | ",
  },
  "Escape, changed": {
    "untouched": "asking | ask",
    "typed": "asking | ask",
    "typed, late save due": "asking | ask",
    "saving": "saving | close on what is stored",
    "saving, Enter again": "asking | ask | resume saving",
    "unknown": "asking | ask | resume unknown",
    "held": "asking | ask | resume held",
    "asking": "asking | ",
  },
  "Escape, unchanged": {
    "untouched": "untouched | close",
    "typed": "typed | close",
    "typed, late save due": "typed | close | later none",
    "saving": "saving | close on what is stored",
    "saving, Enter again": "asking | ask | resume saving",
    "unknown": "asking | ask | resume unknown",
    "held": "asking | ask | resume held",
    "asking": "asking | ",
  },
  "the row's Cancel": {
    "untouched": "untouched | close",
    "typed": "typed | close",
    "typed, late save due": "typed | close | later none",
    "saving": "saving | close on what is stored",
    "saving, Enter again": "saving | close on what is stored | waiting none",
    "unknown": "unknown | close on what is stored",
    "held": "held | close on what is stored | waiting none",
    "asking": "asking | ",
  },
  "question opens": {
    "untouched": "asking | ",
    "typed": "asking | ",
    "typed, late save due": "asking | ",
    "saving": "asking |  | resume saving",
    "saving, Enter again": "asking |  | resume saving",
    "unknown": "asking |  | resume unknown",
    "held": "asking |  | resume held",
    "asking": "asking | ",
  },
  "documents dialog opens": {
    "untouched": "untouched |  | dialogs +documents",
    "typed": "typed |  | dialogs +documents",
    "typed, late save due": "typed |  | dialogs +documents",
    "saving": "saving |  | dialogs +documents",
    "saving, Enter again": "saving |  | dialogs +documents",
    "unknown": "unknown |  | dialogs +documents",
    "held": "held |  | dialogs +documents",
    "asking": "asking |  | dialogs +documents",
  },
  "viewer dialog opens": {
    "untouched": "untouched |  | dialogs +viewer",
    "typed": "typed |  | dialogs +viewer",
    "typed, late save due": "typed |  | dialogs +viewer",
    "saving": "saving |  | dialogs +viewer",
    "saving, Enter again": "saving |  | dialogs +viewer",
    "unknown": "unknown |  | dialogs +viewer",
    "held": "held |  | dialogs +viewer",
    "asking": "asking |  | dialogs +viewer",
  },
  "match dialog opens": {
    "untouched": "untouched |  | dialogs +match",
    "typed": "typed |  | dialogs +match",
    "typed, late save due": "typed |  | dialogs +match",
    "saving": "saving |  | dialogs +match",
    "saving, Enter again": "saving |  | dialogs +match",
    "unknown": "unknown |  | dialogs +match",
    "held": "held |  | dialogs +match",
    "asking": "asking |  | dialogs +match",
  },
  Stay: {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "typed | ",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "typed | ",
  },
  Discard: {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "typed | ",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "typed | close",
  },
  "Save & Close": {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "typed | ",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "saving | save!",
  },
  "push of AMOUNT and PARTY": {
    "untouched": "untouched | take party, hold amount, tell amount | held +amount",
    "typed": "typed | take party, tell amount | theirs +amount",
    "typed, late save due": "typed | take amount, tell party | theirs +party",
    "saving": "saving | take party, tell amount | theirs +amount",
    "saving, Enter again": "saving | take party, tell amount | theirs +amount",
    "unknown": "unknown | take party, tell amount | theirs +amount",
    "held": "held | take party, tell amount | theirs +amount",
    "asking": "asking | take party, tell amount | theirs +amount",
  },
  "answer: saved": {
    "untouched": "untouched | ",
    "typed": "untouched |  | typed -amount",
    "typed, late save due": "untouched | ",
    "saving": "untouched |  | typed -amount",
    "saving, Enter again": "saving | save! | typed -amount, waiting none, since -amount",
    "unknown": "untouched |  | typed -amount",
    "held": "held |  | typed -amount",
    "asking": "asking |  | resume untouched, typed -amount",
  },
  "answer: saved, typed since": {
    "untouched": "typed | ",
    "typed": "typed |  | typed -amount",
    "typed, late save due": "typed | ",
    "saving": "typed |  | typed -amount",
    "saving, Enter again": "saving | save! | typed -amount, waiting none, since -amount",
    "unknown": "typed |  | typed -amount",
    "held": "held |  | typed -amount",
    "asking": "asking |  | typed -amount",
  },
  "answer: refused": {
    "untouched": "typed | ",
    "typed": "typed | ",
    "typed, late save due": "typed | ",
    "saving": "typed | ",
    "saving, Enter again": "typed |  | waiting none",
    "unknown": "typed | ",
    "held": "held | ",
    "asking": "asking | ",
  },
  "answer: unknown": {
    "untouched": "unknown | ",
    "typed": "unknown | ",
    "typed, late save due": "unknown | ",
    "saving": "unknown | ",
    "saving, Enter again": "held | wait",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "asking |  | resume unknown",
  },
  "answer: busy": {
    "untouched": "held | wait | waiting close",
    "typed": "held | wait | waiting close",
    "typed, late save due": "held | wait | waiting close",
    "saving": "held | wait | waiting close",
    "saving, Enter again": "held | wait",
    "unknown": "held | wait | waiting close",
    "held": "held | ",
    "asking": "asking | wait | resume held, waiting close",
  },
  settlement: {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "typed | ",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "untouched | ",
    "held": "saving | save | waiting none",
    "asking": "asking | ",
  },
  "late save's time": {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "saving | save | later none",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "asking | ",
  },
  "unique check: free": {
    "untouched": "saving | save",
    "typed": "saving | save",
    "typed, late save due": "saving | save | later none",
    "saving": "saving |  | waiting stay",
    "saving, Enter again": "saving | ",
    "unknown": "held | wait | waiting stay",
    "held": "held | wait",
    "asking": "asking | ",
  },
  "unique check: taken": {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "typed | ",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "asking | ",
  },
  "row gone, changed": {
    "untouched": "saving | save",
    "typed": "saving | save",
    "typed, late save due": "saving | save | later none",
    "saving": "saving |  | waiting stay",
    "saving, Enter again": "saving | ",
    "unknown": "held | wait | waiting stay",
    "held": "held | wait",
    "asking": "saving | save",
  },
  "row gone, unchanged": {
    "untouched": "untouched | ",
    "typed": "typed | ",
    "typed, late save due": "saving | save | later none",
    "saving": "saving | ",
    "saving, Enter again": "saving | ",
    "unknown": "unknown | ",
    "held": "held | ",
    "asking": "typed | ",
  },
  "new row gone, typed in": {
    "untouched": "untouched | unsaved",
    "typed": "typed | unsaved",
    "typed, late save due": "typed | unsaved | later none",
    "saving": "saving |  | waiting stay",
    "saving, Enter again": "saving | ",
    "unknown": "held | wait | waiting stay",
    "held": "held | wait",
    "asking": "typed | unsaved",
  },
};

const shown = (e: RowEffect) => {
  switch (e.type) {
    case "save":
      return e.close ? "save!" : "save";
    case "save-later":
      return e.close ? "save-later!" : "save-later";
    case "take":
    case "hold":
    case "tell":
      return `${e.type} ${e.fields.join(" ")}`;
    case "kept":
      return `kept ${e.fields.join(" ")}`;
    case "select":
      return `select ${e.field}`;
    case "close":
      return e.read ? "close on what is stored" : "close";
    default:
      return e.type;
  }
};

const valueOf = (v: unknown) => (v === null ? "none" : typeof v === "object" && "close" in v ? ((v as { close: boolean }).close ? "close" : "stay") : String(v));

// Every field of the state but the phase, as it moved from `from` to `to`.
function changes(from: RowState, to: RowState): string {
  const out: string[] = [];
  for (const field of new Set([...Object.keys(from), ...Object.keys(to)]) as Set<keyof RowState>) {
    if (field === "phase") continue;
    const [a, b] = [from[field], to[field]];
    if (Array.isArray(a) && Array.isArray(b)) {
      out.push(...b.filter((i) => !a.includes(i)).map((i) => `${field} +${i}`), ...a.filter((i) => !b.includes(i)).map((i) => `${field} -${i}`));
    } else if (JSON.stringify(a) !== JSON.stringify(b)) out.push(`${field} ${valueOf(b)}`);
  }
  return out.join(", ");
}

const CELLS = Object.entries(TABLE).flatMap(([event, row]) => Object.entries(row).map(([from, want]) => ({ event, from, want })));

describe("the open row's state × event table", () => {
  it("has a cell for every state and event", () => {
    expect(Object.keys(TABLE)).toEqual(Object.keys(EVENTS));
    for (const row of Object.values(TABLE)) expect(Object.keys(row)).toEqual(Object.keys(STATES));
  });

  it.each(CELLS)("$from, $event → $want", ({ event, from, want }) => {
    const { state, effects } = rowStep(STATES[from], EVENTS[event]);
    const moved = changes(STATES[from], state);
    const got = `${state.phase} | ${effects.map(shown).join(", ")}${moved ? ` | ${moved}` : ""}`;
    expect(got.replace(/ \| *$/, "").trim()).toBe(want.replace(/ \| *$/, "").trim());
  });
});

// Runs of events from a freshly opened row, with the effects of the last one.
const run = (events: RowEvent[]) => events.reduce<{ state: RowState; effects: RowEffect[] }>((at, e) => rowStep(at.state, e), { state: OPENED, effects: [] });
const focus = (field: string): RowEvent => ({ type: "focus", field });
const key = (field: string): RowEvent => ({ type: "key", field });
const push = (...moved: string[]): RowEvent => ({ type: "push", moved });
const leave = (field: string, to: "row" | "out" = "out"): RowEvent => ({ type: "leave", field, to, rule: "now" });
const saved = (changed: boolean): RowEvent => ({ type: "answer", outcome: "saved", changed, sent: ["amount"] });

const RUNS: { case: string; events: RowEvent[]; want: string[]; phase?: string }[] = [
  { case: "a push before the first key waits, and goes in once the box is left untyped", events: [focus("amount"), push("amount"), leave("amount")], want: ["take amount", "save!"] },
  { case: "typed over after a push: what was typed stays when the box is left", events: [focus("amount"), push("amount"), key("amount"), leave("amount")], want: ["save!"] },
  { case: "a push mid-typing is told and not taken", events: [focus("amount"), key("amount"), push("amount")], want: ["tell amount"] },
  { case: "a date typed whole that moved the focus on stays the user's", events: [focus("date"), key("date"), focus("amount"), push("date")], want: ["tell date"] },
  { case: "after a save, a field typed in takes pushes again", events: [focus("date"), key("date"), { type: "enter", close: false }, { type: "answer", outcome: "saved", changed: false, sent: ["date"] }, focus("amount"), push("date")], want: ["take date"] },
  { case: "a date typed back to what is stored stays the user's after a save that sent nothing", events: [focus("date"), key("date"), { type: "leave", field: "date", to: "row", rule: "now" }, { type: "answer", outcome: "saved", changed: false, sent: [] }, focus("amount"), push("date")], want: ["tell date"] },
  { case: "the question taking the focus saves nothing", events: [focus("amount"), key("amount"), { type: "escape", changed: true }, leave("amount")], want: [] },
  ...ROW_DIALOGS.flatMap((dialog) => [
    { case: `the ${dialog} dialog taking the focus from a box saves nothing`, events: [focus("amount"), key("amount"), { type: "dialog-open", dialog }, leave("amount")], want: [] },
    { case: `the ${dialog} dialog taking the focus from the row's button is not leaving the row`, events: [focus("amount"), key("amount"), leave("amount", "row"), { type: "dialog-open", dialog }, { type: "leave-row" }], want: [] },
    { case: `once the ${dialog} dialog closed, leaving the row from its button saves and closes`, events: [{ type: "dialog-open", dialog }, { type: "dialog-close", dialog }, { type: "leave-row" }], want: ["save!"] },
  ] satisfies { case: string; events: RowEvent[]; want: string[] }[]),
  // Tab from AMOUNT onto a button of the row (the documents cell's): no dialog is open, the box is left.
  { case: "a button of the row taking the focus leaves the box: what was typed is saved", events: [focus("amount"), key("amount"), leave("amount", "row")], want: ["save"] },
  { case: "once the attach dialog closed, leaving a box saves again", events: [focus("amount"), { type: "dialog-open", dialog: "documents" }, { type: "dialog-close", dialog: "documents" }, key("amount"), leave("amount", "row")], want: ["save"] },
  { case: "once the match question closed, leaving a box saves again", events: [focus("amount"), { type: "dialog-open", dialog: "match" }, { type: "dialog-close", dialog: "match" }, key("amount"), leave("amount")], want: ["save!"] },
  { case: "the attach dialog closing leaves the match question holding the row", events: [focus("amount"), key("amount"), { type: "dialog-open", dialog: "match" }, { type: "dialog-open", dialog: "documents" }, { type: "dialog-close", dialog: "documents" }, leave("amount")], want: [] },
  { case: "Discard while a save's answer has not come yet closes on what is stored", events: [{ type: "key", field: "amount" }, leave("amount", "row"), key("party"), { type: "escape", changed: true }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close on what is stored"] },
  { case: "Discard once the save was answered closes on the list", events: [{ type: "key", field: "amount" }, leave("amount", "row"), key("party"), { type: "escape", changed: true }, { type: "answer", outcome: "saved", changed: true, sent: ["amount"] }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close"] },
  // A save sends a snapshot: Escape while it is out asks only about what was typed after it.
  { case: "Escape while a save begun by Tab is out asks nothing: what it sends is on its way", events: [focus("amount"), key("amount"), leave("amount", "row"), focus("party"), { type: "escape", changed: true }], want: ["close on what is stored"] },
  { case: "Escape while a save begun by Tab is out asks about a box typed in after it went", events: [focus("amount"), key("amount"), leave("amount", "row"), focus("party"), key("party"), { type: "escape", changed: true }], want: ["ask"], phase: "asking" },
  { case: "Escape while a save begun by Tab is out asks about its own box typed in again", events: [focus("amount"), key("amount"), leave("amount", "row"), focus("amount"), key("amount"), { type: "escape", changed: true }], want: ["ask"] },
  { case: "Escape once that save is answered asks about what was typed while it was out", events: [focus("amount"), key("amount"), leave("amount", "row"), focus("party"), key("party"), saved(true), { type: "escape", changed: true }], want: ["ask"] },
  { case: "Escape while the save of a correction is out, the first answered, asks nothing", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, saved(true), { type: "escape", changed: true }], want: ["close on what is stored"] },
  { case: "Discard after a save got no answer closes on what is stored", events: [{ type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, { type: "escape", changed: true }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close on what is stored"] },
  { case: "Discard of a save held behind an unknown write closes on what is stored", events: [{ type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, { type: "key", field: "amount" }, { type: "enter" }, { type: "escape", changed: true }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close on what is stored"] },
  { case: "a save held behind an unknown write goes once it settles, closing if asked", events: [{ type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: [] }, { type: "enter" }, { type: "settlement", changed: true }], want: ["save!"] },
  // A save sends a snapshot: what was typed while it was out is the next save's.
  { case: "a correction typed while the save is out, with Enter, goes once that save is answered", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, saved(true)], want: ["save!"], phase: "saving" },
  { case: "a correction typed while the save is out, without Enter, stays typed in the open row", events: [key("amount"), { type: "enter" }, key("amount"), saved(true)], want: [], phase: "typed" },
  { case: "Enter again while the save is out sends nothing until it is answered", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, { type: "enter" }], want: [], phase: "saving" },
  { case: "a correction asked to save while the save is out waits behind it when it goes unanswered", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, { type: "settlement", changed: true }], want: ["save!"] },
  // A write of the record in flight from a row opened before: this one's save goes once it is answered.
  { case: "a save not sent behind a write of the record in flight goes once that write is answered", events: [key("description"), { type: "enter" }, { type: "answer", outcome: "busy", changed: true, sent: [], close: true }, { type: "settlement", changed: true }], want: ["save!"] },
  { case: "the row taken away while its save is out saves what was typed since, once answered", events: [key("amount"), { type: "enter" }, key("amount"), { type: "gone", changed: true, creates: false }, saved(true)], want: ["save"] },
  { case: "the row taken away while its save is held keeps it held", events: [key("amount"), { type: "enter" }, { type: "answer", outcome: "busy", changed: true, sent: [], close: true }, { type: "gone", changed: true, creates: false }, { type: "settlement", changed: true }], want: ["save!"] },
  { case: "the row taken away while a late save is due saves now", events: [key("party"), { type: "leave", field: "party", to: "out", rule: "later" }, { type: "gone", changed: false, creates: false }], want: ["save"] },
  { case: "the late save's time after a save went out sends nothing more", events: [key("party"), { type: "leave", field: "party", to: "row", rule: "later" }, { type: "enter" }, saved(false), { type: "timer" }], want: [] },
  { case: "a new row taken away with what was typed is told as not saved", events: [key("amount"), { type: "gone", changed: true, creates: true }], want: ["unsaved"] },
  // A save held behind a write without an answer does not go over another user's change unasked.
  { case: "a save held behind a lost one is kept, with the note, when another user changed its field meanwhile", events: [key("amount"), { type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, key("amount"), { type: "enter" }, push("amount"), { type: "settlement", changed: true }], want: ["kept amount"], phase: "typed" },
  { case: "told, Enter sends it over theirs", events: [key("amount"), { type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, key("amount"), { type: "enter" }, push("amount"), { type: "settlement", changed: true }, { type: "enter" }], want: ["save!"] },
  { case: "a push of the page's own lost write is not another user's change", events: [key("amount"), { type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, key("amount"), { type: "enter" }, { type: "push", moved: ["amount"], mine: ["amount"] }, { type: "settlement", changed: true }], want: ["save!"] },
  { case: "a save asked for while one is out is kept, with the note, when another user changed its field before that one is answered", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, push("amount"), { type: "answer", outcome: "saved", changed: true, sent: [] }], want: ["kept amount"], phase: "typed" },
  { case: "the row taken away while a save waits behind one out: another user's change meanwhile keeps it too", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, { type: "gone", changed: true, creates: false }, push("amount"), { type: "answer", outcome: "saved", changed: true, sent: [] }], want: ["kept amount"], phase: "typed" },
  { case: "a push of the page's own write while a save waits behind it is not another user's change", events: [key("amount"), { type: "enter" }, key("amount"), { type: "enter" }, { type: "push", moved: ["amount"], mine: ["amount"] }, { type: "answer", outcome: "saved", changed: true, sent: [] }], want: ["save!"] },
  { case: "the row taken away while its save is held: another user's change before it settles keeps it, with the note", events: [key("amount"), { type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, key("amount"), { type: "enter" }, { type: "gone", changed: true, creates: false }, push("amount"), { type: "settlement", changed: true }], want: ["kept amount"], phase: "typed" },
  { case: "Enter after the push of another user's change goes over it", events: [key("amount"), { type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, key("amount"), push("amount"), { type: "enter" }, { type: "settlement", changed: true }], want: ["save!"] },
  { case: "a duplicate number found on leaving saves nothing", events: [key("chequeNo"), { type: "leave", field: "chequeNo", to: "row", rule: "none" }, { type: "unique", free: false, to: "row", rule: "now" }], want: [] },
];

describe("a box that holds the focus is the user's", () => {
  it.each(RUNS)("$case", ({ events, want, phase }) => {
    const end = run(events);
    expect(end.effects.map(shown)).toEqual(want);
    if (phase) expect(end.state.phase).toBe(phase);
  });
});
