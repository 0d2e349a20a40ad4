import { describe, expect, it } from "vitest";

import {
  NARRATION_PLACEHOLDER as P,
  buildDepositNarration,
  buildPaymentNarration,
  fillNarration,
  listedNarration,
  listedPaymentNarration,
  listedReceiptNarration,
  narrationForSave,
  ownsNarration,
  type NarrationField,
} from "@/lib/narrations";

it("runs in a zone away from UTC", () => {
  expect(new Date(2024, 6, 1).getTimezoneOffset()).not.toBe(0);
});

const field = (narration: string, autoFilled: string | null = null): NarrationField => ({ narration, autoFilled });

describe("who owns the narration field", () => {
  it.each<[string, NarrationField, boolean]>([
    ["empty", field(""), true],
    ["blanks", field("  "), true],
    ["the placeholder", field(P), true],
    ["the row's own last fill", field("A", "A"), true],
    ["a stored narration", field("STORED"), false],
    ["text typed over the row's fill", field("mine", "A"), false],
  ])("%s: %s", (_name, f, owned) => {
    expect(ownsNarration(f)).toBe(owned);
  });
});

describe("filling while the user edits", () => {
  it.each<[string, NarrationField, string, boolean, NarrationField]>([
    ["an empty field takes a complete narration", field(""), "N1", false, field("N1", "N1")],
    ["the placeholder gives way", field(P), "N1", false, field("N1", "N1")],
    ["the row's own fill follows the inputs", field("N1", "N1"), "N2", false, field("N2", "N2")],
    ["a stored narration is kept", field("STORED"), "N2", false, field("STORED")],
    ["typed text is kept", field("typed", "N1"), "N2", false, field("typed", "N1")],
    ["incomplete inputs leave an empty receipt field empty", field(""), P, false, field("")],
    ["incomplete inputs clear the row's own receipt fill", field("N1", "N1"), P, false, field("", "")],
    ["incomplete inputs put the placeholder in a deposit field", field(""), P, true, field(P, P)],
    ["the row's own deposit fill turns back to the placeholder", field("N1", "N1"), P, true, field(P, P)],
    ["a field cleared by the user is filled again", field("", "N1"), "N2", false, field("N2", "N2")],
  ])("%s", (_name, start, generated, showPlaceholder, expected) => {
    expect(fillNarration(start, generated, { showPlaceholder })).toEqual(expected);
  });

  it("answers the same object when nothing changes", () => {
    const filled = field("N1", "N1");
    expect(fillNarration(filled, "N1")).toBe(filled);
    const typed = field("typed", "N1");
    expect(fillNarration(typed, "N2")).toBe(typed);
  });

  it("a deposit row regenerates while the amount is still being typed", () => {
    let f = field("");
    const steps: [number, string][] = [
      [0, P],
      [1, "DEPOSITED ON 04/05/25 AED 1.00"],
      [12, "DEPOSITED ON 04/05/25 AED 12.00"],
      [125, "DEPOSITED ON 04/05/25 AED 125.00"],
    ];
    for (const [amount, shown] of steps) {
      f = fillNarration(f, buildDepositNarration({ date: "2025-05-04", amount }), { showPlaceholder: true });
      expect(f.narration).toBe(shown);
    }
    f = { ...f, narration: "MY OWN WORDS" };
    f = fillNarration(f, buildDepositNarration({ date: "2025-05-04", amount: 1250 }), { showPlaceholder: true });
    expect(f.narration).toBe("MY OWN WORDS");
  });
});

describe("the narration a payment is saved with", () => {
  const tt = { paymentType: "TT", favoredTo: "X", description: "D", amount: 5 };
  it.each<[string, string | null, () => string, string]>([
    ["the row's own text", "KEEP", () => "BUILT", "KEEP"],
    ["built when empty", "", () => buildPaymentNarration(tt), "TT Issued to X for D AED 5.00"],
    ["built when the placeholder", P, () => buildPaymentNarration(tt), "TT Issued to X for D AED 5.00"],
    ["empty rather than the placeholder", null, () => buildPaymentNarration({ ...tt, description: "" }), ""],
  ])("%s", (_name, row, build, expected) => {
    expect(narrationForSave(row, build)).toBe(expected);
  });
});

describe("narrations in the lists", () => {
  it.each<[string, string, unknown, string]>([
    ["the built one", "BUILT", "STORED", "BUILT"],
    ["the stored one when the build is incomplete", P, "STORED", "STORED"],
    ["nothing when both are missing", P, null, ""],
    ["nothing for a stored placeholder", P, P, ""],
  ])("%s", (_name, built, stored, expected) => {
    expect(listedNarration(built, stored)).toBe(expected);
  });

  const pdc = {
    id: 1,
    paymentType: "CHEQUE",
    pvNo: "9",
    pvDate: "2025-03-01T00:00:00.000Z",
    chequeNo: "000001",
    chequeDate: "2025-03-15T00:00:00.000Z",
    favoredTo: "P",
    description: "D",
    amount: 10,
    narration: "STORED PDC TEXT",
  };

  it.each<[string, string, string]>([
    ["", "PDC CHQ# 000001 DT: 15/03/25; Ref: PJV: 9 DT: 01/03/25 ISSUED TO P FOR D AED 10.00", "a post-dated cheque without its PDC entry is built afresh"],
    ["Yes", "STORED PDC TEXT", "with the PDC entry stored as Yes the stored narration shows"],
    ["OK", "STORED PDC TEXT", "OK counts as set"],
  ])("pdcEntry %j: %s", (pdcEntry, expected) => {
    expect(listedPaymentNarration({ ...pdc, pdcEntry })).toBe(expected);
  });

  it("receipts are built from the listed record", () => {
    expect(
      listedReceiptNarration({ id: 2, paymentType: "TT", party: "Q", amount: 3, realizationDate: "2025-06-01T00:00:00.000Z", narration: "OLD" }),
    ).toBe("TT RECEIVED FROM Q ON 01/06/25 AED 3.00");
    expect(listedReceiptNarration({ id: 3, paymentType: "TT", party: "Q", amount: 0, narration: "OLD" })).toBe("OLD");
  });
});
