// Generated interleavings of a user who does not wait and a server whose answers come late or are
// lost, over the row's step, its save queue and the write path: every value the user last typed
// in a box is stored or still shown in the open row; nothing is stored that nobody typed; one
// press sends at most one write. A fixed seed and a bounded number of runs here; the bench
// script runs the generator for as long as it is given. Failures found once stay as rows.
import fc from "fast-check";
import { describe, expect, it, vi } from "vitest";

vi.mock("@/lib/logger", () => ({ AppLogger: { info: () => {}, warn: () => {}, error: () => {}, debug: () => {} } }));

const { moves, play, property } = await import("./row-model");

const { type, enter, tab, escape, other, answer, lose, push } = moves;

// Sequences that once lost what the user typed, shrunk.
const ROWS: { case: string; moves: Parameters<typeof play>[0] }[] = [
  { case: "a correction typed after Enter while the save is out, then Enter", moves: [type("amount", "5100"), enter, type("amount", "5010"), enter, answer] },
  { case: "a correction typed after Enter while the save is out, no second Enter: the row stays open with it", moves: [type("amount", "1260"), enter, type("amount", "1270"), answer] },
  { case: "another row opened while the correction waits", moves: [type("amount", "1260"), enter, type("amount", "1270"), other, answer] },
  { case: "the same record opened again and edited while its save is in flight", moves: [type("amount", "1260"), enter, other, type("ref", "R1"), enter, other, answer] },
  { case: "a save held behind a lost one, the row left, then a push shows the lost one", moves: [type("amount", "1260"), enter, lose, type("amount", "1270"), enter, other, push] },
  { case: "a Tab and an Enter while the first save is out send one more write, not two", moves: [type("amount", "1260"), tab("amount"), type("ref", "R1"), tab("ref"), enter, answer, answer] },
  { case: "Escape while a save begun by Tab is out: what it sent is stored", moves: [type("amount", "1260"), tab("amount"), escape("stay"), answer] },
  { case: "Escape while a save begun by Tab is out, its answer lost: what it sent is stored", moves: [type("amount", "1260"), tab("amount"), escape("discard"), lose, push] },
  { case: "Discard while the save is out keeps nothing typed after it", moves: [type("amount", "1260"), enter, type("amount", "1270"), escape("discard"), answer] },
  // Found by the generator, shrunk.
  { case: "typed back to the base after the own lost write moved it", moves: [type("ref", "R2"), other, answer, type("ref", "1260"), enter, lose, type("ref", "R2"), tab("amount")] },
  { case: "a later row's value over an earlier row's queued correction", moves: [type("ref", "5010"), enter, type("ref", "1260"), other, type("ref", "5010"), other, answer] },
  { case: "a lost save found stored is not sent again over a later row's value", moves: [type("amount", "1260"), enter, other, type("amount", "R2"), other, lose, enter] },
  { case: "Escape on a value typed back while a save is out asks", moves: [type("amount", "5010"), enter, type("amount", "1260"), answer, tab("amount"), type("amount", "5010"), escape("stay"), lose] },
  { case: "two rows' saves go in the order the user typed them", moves: [type("amount", "1260"), tab("amount"), type("amount", "5100"), other, type("amount", "1260"), other, lose] },
  { case: "typed over with the listed value while a write of the record is out", moves: [type("ref", "R1"), enter, type("ref", "1260"), answer, other, type("ref", "R1"), tab("amount")] },
  { case: "the row left with a value typed back while its save is out", moves: [type("amount", "1270"), escape("save"), type("amount", "1260"), tab("amount"), answer, type("amount", "1270"), other, escape("stay")] },
  { case: "a value typed over a push of the own lost write", moves: [type("ref", "5100"), tab("amount"), lose, type("ref", "1260"), push, other, type("ref", "5100"), other, enter] },
  { case: "a row closing after its save with a save asked for meanwhile", moves: [type("ref", "R2"), enter, type("ref", "1260"), other, answer, type("amount", "1260"), answer, enter, type("ref", "R2"), other] },
];

describe("the open row for a user who does not wait", () => {
  it.each(ROWS)("$case", async ({ moves }) => {
    expect(await play(moves)).toEqual([]);
  });

  it("holds over generated interleavings", async () => {
    await fc.assert(property, { seed: 7802, numRuns: 300 });
  });

  // The bench script's long run: fresh seeds for as long as it is given.
  const seconds = Number(process.env.ROW_MODEL_SECONDS ?? 0);
  it.runIf(seconds > 0)("holds for as long as it is run", { timeout: (seconds + 60) * 1000 }, async () => {
    await fc.assert(property, { numRuns: Number.MAX_SAFE_INTEGER, interruptAfterTimeLimit: seconds * 1000, markInterruptAsFailure: false });
  });
});
