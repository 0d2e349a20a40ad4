// One pending record to show per window: the action inbox asks, the record table shows it.
import { EVENTS } from "@/lib/constants";

export const VELK_FOCUS_RECORD = EVENTS.VELK_FOCUS_RECORD;

export interface FocusRecordDetail {
  recordId: string;
}

let pending: string | null = null;

/** Keeps the id for a table that is not there yet and tells a table that is. */
export function requestRecordFocus(recordId: string): void {
  pending = recordId;
  if (typeof window !== "undefined") {
    window.dispatchEvent(new CustomEvent<FocusRecordDetail>(VELK_FOCUS_RECORD, { detail: { recordId } }));
  }
}

export function peekRecordFocus(): string | null {
  return pending;
}

export function clearRecordFocus(): void {
  pending = null;
}
