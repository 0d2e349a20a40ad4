// The opening and the closing balance a statement file states in its text ("Opening Balance :
// 10,000.00", or the label in one cell and the figure in the next): where the lines carry no
// running balance, these tell which sections' lines are the posted ones.
import { cellText, readStatementAmount, type Cell } from "./cells";
import type { Block } from "./sections";

const OPENING = /\b(?:opening|beginning|starting)\s+balance\b|\bbalance\s+(?:brought\s+forward|b\/f)\b|\bbrought\s+forward\b/i;
const CLOSING = /\b(?:closing|ending|available|ledger)\s+balance\b|\bbalance\s+(?:carried\s+forward|c\/f)\b|\bcarried\s+forward\b/i;
// A figure as written after its label, a currency or a sign around it.
const FIGURE = /^[\s:=-]*(?:\p{Lu}{3}\s*)?(\(?-?[\d,]*\d(?:\.\d+)?\)?-?)/u;

export interface BalanceEnds {
  // In cents.
  opening: number;
  closing: number;
}

// The figure a label's text gives after the label, or the next filled cell of its row.
function figureAfter(text: string, label: RegExp, rest: readonly Cell[]): number | null {
  const m = label.exec(text);
  if (!m) return null;
  const own = FIGURE.exec(text.slice(m.index + m[0].length));
  if (own) return readStatementAmount(own[1]);
  const next = rest.find((c) => cellText(c).trim() !== "");
  if (next === undefined) return null;
  if (typeof next === "number") return next;
  const after = FIGURE.exec(cellText(next));
  return after ? readStatementAmount(after[1]) : null;
}

/** The file's stated opening and closing balances, when it states both once each way. */
export function balanceEnds(blocks: readonly Block[], isLine: (row: readonly Cell[]) => boolean): BalanceEnds | null {
  const found: { opening: number[]; closing: number[] } = { opening: [], closing: [] };
  const look = (cells: readonly Cell[]) => {
    for (let c = 0; c < cells.length; c++) {
      const v = cells[c];
      if (typeof v !== "string" || !/balance|forward/i.test(v)) continue;
      for (const [key, label] of [["opening", OPENING], ["closing", CLOSING]] as const) {
        const n = figureAfter(v, label, cells.slice(c + 1));
        if (n !== null) found[key].push(Math.round(n * 100));
      }
    }
  };
  for (const block of blocks) {
    for (const line of (block.heading ?? "").split("\n")) look([line]);
    const { rows } = block;
    for (let i = 0; i < rows.length; i++) {
      if (rows.hidden?.(i)) continue;
      const row = rows.at(i);
      // A line's narration ("BALANCE B/F TRANSFER") states nothing.
      if (row && !isLine(row)) look(row);
    }
  }
  const one = (xs: number[]) => (xs.length > 0 && xs.every((x) => x === xs[0]) ? xs[0] : null);
  const opening = one(found.opening);
  const closing = one(found.closing);
  return opening === null || closing === null ? null : { opening, closing };
}
