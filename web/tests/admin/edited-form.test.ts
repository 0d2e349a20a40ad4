// A settings form's steps: the box holding the focus keeps what it shows while another
// administrator's save comes in, typed in or not; left untyped, it takes their value.
import { describe, expect, it } from "vitest";

import { formStep, openForm, settleSeen, type FormEvent, type FormState } from "@/lib/admin/edited-form";
import { noteSeen, putBackBy, saveOut } from "@/lib/admin/overwrites";

type Tally = { ttChargeAmount: number; companyName: string };
const STORED: Tally = { ttChargeAmount: 10, companyName: "Velk" };
const THEIRS: Partial<Tally> = { ttChargeAmount: 15, companyName: "Velk Trading" };

const focus: FormEvent<Tally> = { type: "focus", field: "ttChargeAmount" };
const push: FormEvent<Tally> = { type: "push", stored: THEIRS };
const leave: FormEvent<Tally> = { type: "leave", field: "ttChargeAmount" };
const key = (n: number): FormEvent<Tally> => ({ type: "key", patch: { ttChargeAmount: n } });

function run(events: FormEvent<Tally>[]) {
  let state: FormState<Tally> = openForm(STORED);
  let last = { clashes: [] as string[], told: [] as string[] };
  for (const e of events) {
    const step = formStep(state, e);
    state = step.state;
    last = { clashes: step.clashes, told: step.told };
  }
  return { values: state.values, edited: Object.keys(state.values).filter((k) => state.values[k as keyof Tally] !== state.base[k as keyof Tally]), ...last };
}

describe("a settings box that holds the focus", () => {
  it.each([
    { case: "a push before the first key: the box keeps 10, the user is told", events: [focus, push], amount: 10, told: ["ttChargeAmount"], clashes: [], edited: [] },
    { case: "then typed 12: 12 is the user's change over their 15, with no note", events: [focus, push, key(12), leave, push], amount: 12, told: [], clashes: [], edited: ["ttChargeAmount"] },
    { case: "then left untyped: the box takes 15", events: [focus, push, leave], amount: 15, told: [], clashes: [], edited: [] },
    { case: "a push mid-typing: the typed 12 stays, a clash", events: [focus, key(12), push], amount: 12, told: [], clashes: ["ttChargeAmount"], edited: ["ttChargeAmount"] },
    { case: "typed back to 10 before the push: 10 stays, sent over their 15", events: [focus, key(11), key(10), push], amount: 10, told: [], clashes: ["ttChargeAmount"], edited: ["ttChargeAmount"] },
    { case: "no box focused: the push goes in", events: [push], amount: 15, told: [], clashes: [], edited: [] },
  ])("$case", ({ events, amount, told, clashes, edited }) => {
    const out = run(events);
    expect(out.values).toEqual({ ttChargeAmount: amount, companyName: "Velk Trading" });
    expect({ told: out.told, clashes: out.clashes, edited: out.edited }).toEqual({ told, clashes, edited });
  });
});

// A whole-record save sends the fields it did not change as read before it: another
// administrator's save of one of them seen while it was out is put back when the server holds the
// save's old value there after its answer.
describe("a whole-record save and another administrator's save of another field", () => {
  type Form = { baseUrl: string; companyName: string };
  const SENT: Form = { baseUrl: "http://old:9000", companyName: "Mine LLC" };
  it.each([
    { case: "theirs landed first and was put back", seen: [{ baseUrl: "http://theirs:9000" }], after: SENT, back: [{ field: "baseUrl", theirs: "http://theirs:9000", now: "http://old:9000" }] },
    { case: "theirs landed after: the server holds it", seen: [{ baseUrl: "http://theirs:9000" }], after: { ...SENT, baseUrl: "http://theirs:9000" }, back: [] },
    { case: "a copy that shows what the save sent notes nothing", seen: [{ ...SENT }], after: SENT, back: [] },
    { case: "their change of the field this save changed is no put-back (a clash, told apart)", seen: [{ companyName: "Theirs LLC" }], after: SENT, back: [] },
    { case: "their second value is the one named", seen: [{ baseUrl: "http://a:9000" }, { baseUrl: "http://b:9000" }], after: SENT, back: [{ field: "baseUrl", theirs: "http://b:9000", now: "http://old:9000" }] },
  ])("$case", ({ seen, after, back }) => {
    let out = saveOut<Form>(SENT, ["companyName"]);
    for (const s of seen) out = noteSeen(out, s);
    expect(putBackBy(out, after)).toEqual(back);
  });

  it.each([
    { case: "a field shown as theirs shows what the server holds", values: "http://theirs:9000", shown: "http://old:9000" },
    { case: "a field the user typed in since keeps what was typed", values: "http://typed:9000", shown: "http://typed:9000" },
  ])("$case", ({ values, shown }) => {
    const out = noteSeen(saveOut<Form>(SENT, ["companyName"]), { baseUrl: "http://theirs:9000" });
    const form = { base: { ...SENT, baseUrl: "http://old:9000" }, values: { ...SENT, baseUrl: values } };
    expect(settleSeen(form, out, SENT).values.baseUrl).toBe(shown);
  });
});
