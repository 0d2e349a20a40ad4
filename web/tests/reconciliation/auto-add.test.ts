import { describe, expect, it } from "vitest";

import {
  addedMessage,
  addLine,
  autoAddRequest,
  autoAddTotals,
  bucketClass,
  bucketLabel,
  editLine,
  filterLines,
  filterSkipped,
  ignoreLine,
  initialAutoAdd,
  matchedStatement,
  matchTypeLabel,
  toggleSelected,
  toggleShown,
  workingLists,
  type AutoAddState,
} from "@/lib/reconciliation/auto-add";
import type { AutoAddLine, AutoAddPreview } from "@/lib/server-api";

const line = (statementId: string, over: Partial<AutoAddLine> = {}): AutoAddLine => ({
  statementId,
  bucket: "BP_CHEQUE",
  valueDate: "2025-01-05T00:00:00.000Z",
  chequeNo: null,
  bank: null,
  description: `LINE ${statementId}`,
  amount: 10,
  favouredTo: null,
  ref: null,
  bankRef: null,
  paymentType: null,
  matchHint: null,
  reason: null,
  addable: true,
  ...over,
});

// a1..a3 proposed to add (a3 cannot be added), i1 kept out earlier, i2 a bank charge.
const preview: AutoAddPreview = {
  add: [line("a1", { favouredTo: "ACME", amount: 16.01 }), line("a2", { ref: "INV-9", amount: 6.01 }), line("a3", { addable: false, bucket: "MANUAL" })],
  ignored: [line("i1", { amount: 100 }), line("i2", { bucket: "IGNORE_CHARGE", addable: false })],
  skipped: [],
};
const ids = (ls: readonly AutoAddLine[]) => ls.map((l) => String(l.statementId));
const byId = (id: string) => [...preview.add, ...preview.ignored].find((l) => l.statementId === id)!;
type Step = (s: AutoAddState) => AutoAddState;
const ignore = (id: string): Step => (s) => ignoreLine(s, id);
const add = (id: string): Step => (s) => addLine(s, byId(id));
const toggle = (id: string): Step => (s) => toggleSelected(s, byId(id));
const run = (steps: Step[]) => steps.reduce((s, f) => f(s), initialAutoAdd(preview));

describe("moving lines between add and ignored", () => {
  it.each([
    { name: "fresh preview selects only addable lines", steps: [], add: ["a1", "a2", "a3"], ignored: ["i1", "i2"], selected: ["a1", "a2"], sent: [[], []] },
    { name: "ignoring unselects and appends to ignored", steps: [ignore("a1")], add: ["a2", "a3"], ignored: ["a1", "i1", "i2"], selected: ["a2"], sent: [["a1"], []] },
    { name: "ignored and back ends selected and is sent as unignored", steps: [ignore("a1"), toggle("a2"), add("a1")], add: ["a1", "a2", "a3"], ignored: ["i1", "i2"], selected: ["a1"], sent: [[], ["a1"]] },
    { name: "an ignored line brought in is appended and selected", steps: [add("i1")], add: ["a1", "a2", "a3", "i1"], ignored: ["i2"], selected: ["a1", "a2", "i1"], sent: [[], ["i1"]] },
    { name: "an ignored line brought in and out again is sent as ignored", steps: [add("i1"), ignore("i1")], add: ["a1", "a2", "a3"], ignored: ["i1", "i2"], selected: ["a1", "a2"], sent: [["i1"], []] },
    { name: "a line the server cannot add stays ignored", steps: [add("i2")], add: ["a1", "a2", "a3"], ignored: ["i1", "i2"], selected: ["a1", "a2"], sent: [[], []] },
    { name: "ticking a line the server cannot add does nothing", steps: [toggle("a3")], add: ["a1", "a2", "a3"], ignored: ["i1", "i2"], selected: ["a1", "a2"], sent: [[], []] },
    { name: "unticking keeps the line in add", steps: [toggle("a1")], add: ["a1", "a2", "a3"], ignored: ["i1", "i2"], selected: ["a2"], sent: [[], []] },
  ])("$name", ({ steps, add: wantAdd, ignored, selected, sent }) => {
    const s = run(steps);
    const lists = workingLists(preview, s);
    expect(ids(lists.add)).toEqual(wantAdd);
    expect(ids(lists.ignored)).toEqual(ignored);
    const req = autoAddRequest(preview, s);
    expect(req.adds.map((a) => a.statementId)).toEqual(selected);
    expect([req.ignoredStatementIds, req.unignoredStatementIds]).toEqual(sent);
  });
});

describe("select all over the shown lines", () => {
  it("selects only the shown addable lines, then clears only them", () => {
    const none = run([toggle("a1"), toggle("a2"), add("i1"), toggle("i1")]);
    const shown = filterLines(workingLists(preview, none).add, "add", "line a");
    expect(ids(shown)).toEqual(["a1", "a2", "a3"]);
    const all = toggleShown(none, shown);
    expect([...all.selected].sort()).toEqual(["a1", "a2"]);
    const withHidden = addLine(all, byId("i1"));
    const cleared = toggleShown(withHidden, shown);
    expect([...cleared.selected]).toEqual(["i1"]);
  });
});

describe("edits start from the line's own values", () => {
  it.each([
    { name: "typing a reference keeps the proposed party", id: "a1", field: "ref" as const, value: "R-1", want: { favouredTo: "ACME", ref: "R-1" } },
    { name: "typing a party keeps the proposed reference", id: "a2", field: "favouredTo" as const, value: "Globex", want: { favouredTo: "Globex", ref: "INV-9" } },
    { name: "blanks are sent as null", id: "a1", field: "favouredTo" as const, value: "   ", want: { favouredTo: null, ref: null } },
    { name: "typed text is sent exactly", id: "a2", field: "ref" as const, value: " R 2 ", want: { favouredTo: null, ref: " R 2 " } },
  ])("$name", ({ id, field, value, want }) => {
    const s = editLine(initialAutoAdd(preview), byId(id), field, value);
    const sent = autoAddRequest(preview, s).adds.find((a) => a.statementId === id)!;
    expect({ favouredTo: sent.favouredTo, ref: sent.ref }).toEqual(want);
    expect(workingLists(preview, s).add.find((l) => l.statementId === id)).toMatchObject(want);
  });

  it("a second edit keeps the first", () => {
    let s = editLine(initialAutoAdd(preview), byId("a1"), "ref", "R-1");
    s = editLine(s, byId("a1"), "favouredTo", "Initech");
    expect(autoAddRequest(preview, s).adds[0]).toEqual({ statementId: "a1", bucket: "BP_CHEQUE", favouredTo: "Initech", ref: "R-1", bankRef: null });
  });
});

describe("totals", () => {
  it.each([
    { name: "fresh", steps: [], want: { readyCount: 3, readySum: 32.02, selectedCount: 2, selectedSum: 22.02 } },
    { name: "ignoring leaves ready and selected", steps: [ignore("a1")], want: { readyCount: 2, readySum: 16.01, selectedCount: 1, selectedSum: 6.01 } },
    { name: "bringing one in adds its amount", steps: [add("i1")], want: { readyCount: 4, readySum: 132.02, selectedCount: 3, selectedSum: 122.02 } },
    { name: "nothing selected", steps: [toggle("a1"), toggle("a2")], want: { readyCount: 3, readySum: 32.02, selectedCount: 0, selectedSum: 0 } },
  ])("$name", ({ steps, want }) => {
    const s = run(steps);
    expect(autoAddTotals(workingLists(preview, s).add, s)).toEqual(want);
  });

  it("sums in cents", () => {
    const many = { add: Array.from({ length: 30 }, (_, i) => line(`m${i}`, { amount: 0.1 })), ignored: [], skipped: [] };
    const s = initialAutoAdd(many);
    expect(autoAddTotals(workingLists(many, s).add, s).readySum).toBe(3);
  });
});

describe("filter", () => {
  const l = line("f", { description: "CHQ PAID ACME", chequeNo: "00123", bank: "CBD", favouredTo: "Acme LLC", ref: "INV-7", bankRef: "FT99", paymentType: "CHEQUE", bucket: "BP_TT" });
  it.each([
    ["", "add", true],
    ["  acme ", "add", true],
    ["00123", "add", true],
    ["cbd", "add", true],
    ["inv-7", "ignored", true],
    ["ft99", "add", true],
    ["ft99", "ignored", false],
    ["transfer", "add", true],
    ["cheque", "ignored", true],
    ["globex", "add", false],
  ] as const)("%j on %s keeps it: %s", (q, tab, kept) => expect(filterLines([l], tab, q).length).toBe(kept ? 1 : 0));

  it.each([
    ["acme", 1],
    ["bank_receipt", 1],
    ["auto_cheque", 1],
    ["00123", 0],
  ])("already matched %j", (q, n) => {
    const s = { statementId: "s", description: "TRANSFER FROM ACME", chequeNo: "00123", linkEntityType: "BANK_RECEIPT", linkMatchType: "AUTO_CHEQUE" };
    expect(filterSkipped([s], q).length).toBe(n);
  });
});

describe("labels", () => {
  it.each([
    ["BP_CHEQUE", "Cheque", "sky"],
    ["BR_TT", "Transfer", "emerald"],
    ["BD_CASH", "Cash", "emerald"],
    ["IGNORE_CHARGE", "Bank charge", "muted"],
    ["IGNORE_CASH_DEPOSIT", "Cash deposit", "muted"],
    ["MANUAL", "Review", "amber"],
    ["SOMETHING_NEW", "SOMETHING_NEW", "amber"],
  ])("bucket %s", (b, label, colour) => {
    expect(bucketLabel(b)).toBe(label);
    expect(bucketClass(b)).toContain(colour);
  });

  it.each([
    [3, 0, "Added 3 entries"],
    [1, 0, "Added 1 entry"],
    [0, 2, "Added 0 entries · 2 already existed"],
  ])("added %i, matched %i", (a, m, want) => expect(addedMessage(a, m)).toBe(want));

  it.each([
    ["AUTO_CHEQUE", "Auto · cheque"],
    ["AUTO_TRANSFER", "Auto · transfer"],
    ["MANUAL", "Manual"],
    ["OTHER", "OTHER"],
  ])("match type %s", (t, want) => expect(matchTypeLabel(t)).toBe(want));

  it.each([
    ["BANK_RECEIPT", { txnType: "Credit", credit: 5 }],
    ["BANK_PAYMENT", { txnType: "Debit", debit: 5 }],
  ])("the statement of a line matched to %s", (kind, want) => {
    expect(matchedStatement({ statementId: "s", valueDate: "2025-01-05T00:00:00Z", chequeNo: null, amount: 5, linkEntityType: kind })).toEqual({ valueDate: "2025-01-05T00:00:00Z", chequeNo: null, ...want });
  });
});
