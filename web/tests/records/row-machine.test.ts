// The open row's state × event table, whole: each cell is the phase after the event and what the
// row then does. The AMOUNT box holds the focus where the row has one; the user typed in it
// where the phase says so.
import { describe, expect, it } from "vitest";

import { OPENED, ROW_DIALOGS, rowStep, type RowEffect, type RowEvent, type RowPhase, type RowState } from "@/lib/records/row";

const STATES: Record<RowPhase, RowState> = {
  untouched: { ...OPENED, focused: "amount" },
  typed: { ...OPENED, phase: "typed", resume: "typed", focused: "amount", typed: ["amount"] },
  saving: { ...OPENED, phase: "saving", typed: ["amount"] },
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
  "answer: refused": { type: "answer", outcome: "refused", changed: true, sent: ["amount"] },
  "answer: unknown": { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] },
  settlement: { type: "settlement", changed: false },
};

// phase after | effects ("save!" closes the row; "hold" and "tell" name their fields; "wait": the
// user is told the save waits behind the unknown one).
const TABLE: Record<string, Record<RowPhase, string>> = {
  focus: { untouched: "untouched | select party", typed: "typed | select party", saving: "saving | select party", unknown: "unknown | select party", held: "held | select party", asking: "asking | select party" },
  key: { untouched: "typed |", typed: "typed |", saving: "saving |", unknown: "unknown |", held: "held |", asking: "asking |" },
  "leave the row": { untouched: "saving | save!", typed: "saving | save!", saving: "saving | save!", unknown: "held | wait", held: "held | wait", asking: "asking |" },
  "leave for the next box": { untouched: "saving | save", typed: "saving | save", saving: "saving | save", unknown: "held | wait", held: "held | wait", asking: "asking |" },
  "leave a late-saving box": { untouched: "untouched | save-later", typed: "typed | save-later", saving: "saving | save-later", unknown: "held | wait", held: "held | wait", asking: "asking |" },
  Enter: { untouched: "saving | save!", typed: "saving | save!", saving: "saving | save!", unknown: "held | wait", held: "held | wait", asking: "asking |" },
  "leave the row from its button": { untouched: "saving | save!", typed: "saving | save!", saving: "saving | save!", unknown: "held | wait", held: "held | wait", asking: "asking |" },
  "Escape, changed": { untouched: "asking | ask", typed: "asking | ask", saving: "asking | ask", unknown: "asking | ask", held: "asking | ask", asking: "asking |" },
  "Escape, unchanged": { untouched: "untouched | close", typed: "typed | close", saving: "saving | close on what is stored", unknown: "asking | ask", held: "asking | ask", asking: "asking |" },
  "the row's Cancel": {
    untouched: "untouched | close",
    typed: "typed | close",
    saving: "saving | close on what is stored",
    unknown: "unknown | close on what is stored",
    held: "held | close on what is stored",
    asking: "asking |",
  },
  "question opens": { untouched: "asking |", typed: "asking |", saving: "asking |", unknown: "asking |", held: "asking |", asking: "asking |" },
  // Every dialog of the row only holds it: nothing is saved or asked as it opens.
  ...Object.fromEntries(
    ROW_DIALOGS.map((dialog) => [`${dialog} dialog opens`, { untouched: "untouched |", typed: "typed |", saving: "saving |", unknown: "unknown |", held: "held |", asking: "asking |" }]),
  ),
  Stay: { untouched: "untouched |", typed: "typed |", saving: "saving |", unknown: "unknown |", held: "held |", asking: "typed |" },
  Discard: { untouched: "untouched |", typed: "typed |", saving: "saving |", unknown: "unknown |", held: "held |", asking: "typed | close" },
  "Save & Close": { untouched: "untouched |", typed: "typed |", saving: "saving |", unknown: "unknown |", held: "held |", asking: "saving | save!" },
  "push of AMOUNT and PARTY": {
    untouched: "untouched | take party, hold amount, tell amount",
    typed: "typed | take party, tell amount",
    saving: "saving | take party, tell amount",
    unknown: "unknown | take party, tell amount",
    held: "held | take party, tell amount",
    asking: "asking | take party, tell amount",
  },
  "answer: saved": { untouched: "untouched |", typed: "untouched |", saving: "untouched |", unknown: "untouched |", held: "held |", asking: "asking |" },
  "answer: refused": { untouched: "typed |", typed: "typed |", saving: "typed |", unknown: "typed |", held: "held |", asking: "asking |" },
  "answer: unknown": { untouched: "unknown |", typed: "unknown |", saving: "unknown |", unknown: "unknown |", held: "held |", asking: "asking |" },
  settlement: { untouched: "untouched |", typed: "typed |", saving: "saving |", unknown: "untouched |", held: "saving | save", asking: "asking |" },
};

const shown = (e: RowEffect) => {
  switch (e.type) {
    case "save":
      return e.close ? "save!" : "save";
    case "take":
    case "hold":
    case "tell":
      return `${e.type} ${e.fields.join(" ")}`;
    case "select":
      return `select ${e.field}`;
    case "close":
      return e.read ? "close on what is stored" : "close";
    default:
      return e.type;
  }
};

const CELLS = Object.entries(TABLE).flatMap(([event, row]) => Object.entries(row).map(([phase, want]) => ({ event, phase: phase as RowPhase, want })));

describe("the open row's state × event table", () => {
  it.each(CELLS)("$phase, $event → $want", ({ event, phase, want }) => {
    const { state, effects } = rowStep(STATES[phase], EVENTS[event]);
    expect(`${state.phase} | ${effects.map(shown).join(", ")}`.trim()).toBe(want.trim());
  });

});

// Runs of events from a freshly opened row, with the effects of the last one.
const run = (events: RowEvent[]) => events.reduce<{ state: RowState; effects: RowEffect[] }>((at, e) => rowStep(at.state, e), { state: OPENED, effects: [] });
const focus = (field: string): RowEvent => ({ type: "focus", field });
const key = (field: string): RowEvent => ({ type: "key", field });
const push = (...moved: string[]): RowEvent => ({ type: "push", moved });
const leave = (field: string, to: "row" | "out" = "out"): RowEvent => ({ type: "leave", field, to, rule: "now" });

const RUNS: { case: string; events: RowEvent[]; want: string[] }[] = [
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
  { case: "Discard while a save's answer has not come yet closes on what is stored", events: [{ type: "key", field: "amount" }, leave("amount", "row"), { type: "escape", changed: true }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close on what is stored"] },
  { case: "Discard once the save was answered closes on the list", events: [{ type: "key", field: "amount" }, leave("amount", "row"), { type: "escape", changed: true }, { type: "answer", outcome: "saved", changed: true, sent: ["amount"] }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close"] },
  { case: "Discard after a save got no answer closes on what is stored", events: [{ type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, { type: "escape", changed: true }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close on what is stored"] },
  { case: "Discard of a save held behind an unknown write closes on what is stored", events: [{ type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: ["amount"] }, { type: "key", field: "amount" }, { type: "enter" }, { type: "escape", changed: true }, { type: "dialog-close", dialog: "question", choice: "discard" }], want: ["close on what is stored"] },
  { case: "a save held behind an unknown write goes once it settles, closing if asked", events: [{ type: "enter" }, { type: "answer", outcome: "unknown", changed: true, sent: [] }, { type: "enter" }, { type: "settlement", changed: true }], want: ["save!"] },
];

describe("a box that holds the focus is the user's", () => {
  it.each(RUNS)("$case", ({ events, want }) => {
    expect(run(events).effects.map(shown)).toEqual(want);
  });
});
