// Narrations the rows fill themselves. A row owns its narration field while the field is empty,
// holds the placeholder, or still holds the text the row itself put there last; then the field
// follows the inputs. Anything else was typed by the user or stored with the record, and is kept.
import { NARRATION_PLACEHOLDER, isNoNarration } from "./templates";

export interface NarrationField {
  narration: string;
  // The text the row filled in last; null until it fills one.
  autoFilled: string | null;
}

export interface FillOptions {
  // Deposits show the placeholder while their inputs are incomplete; receipts leave the field
  // empty instead.
  showPlaceholder?: boolean;
}

export function ownsNarration(field: NarrationField): boolean {
  return isNoNarration(field.narration) || (field.autoFilled !== null && field.narration === field.autoFilled);
}

// The field after the inputs gave `generated` (a builder's answer); the same object when nothing
// changes, so a state setter can skip a redraw.
export function fillNarration(field: NarrationField, generated: string, options: FillOptions = {}): NarrationField {
  if (!ownsNarration(field)) return field;
  const complete = generated !== NARRATION_PLACEHOLDER;
  const next = complete ? generated : options.showPlaceholder ? NARRATION_PLACEHOLDER : field.autoFilled === null ? field.narration : "";
  if (next === field.narration && next === (field.autoFilled ?? next)) return field;
  return { narration: next, autoFilled: next };
}

// The narration a payment is saved with: the row's own text, else one built at save; never the
// placeholder.
export function narrationForSave(rowNarration: string | null | undefined, build: () => string): string {
  if (!isNoNarration(rowNarration)) return rowNarration as string;
  const built = build();
  return built === NARRATION_PLACEHOLDER ? "" : built;
}

// What a list cell shows: the narration built afresh, else the stored one, else nothing.
export function listedNarration(built: string, stored: unknown): string {
  if (built !== NARRATION_PLACEHOLDER) return built;
  return typeof stored === "string" && stored !== NARRATION_PLACEHOLDER ? stored : "";
}
