// What the user is told of a create whose outcome was unknown: the texts, and the record named
// well enough to tell it (also once its row is gone).
import { format } from "date-fns";
import { toast } from "sonner";

import { formatCurrency } from "@/lib/format";
import type { StoredBy } from "@/lib/records/row";
import { MAY_DOUBLE } from "@/lib/server-api";

export const LOST_CREATE_NOTE = "It may have been stored: the list is checked once the server is back and can no longer be storing it.";
export const FOUND_STORED_NOTE = "It was stored before the connection dropped.";
export const FOUND_LISTED_NOTE = "The server never answered, but it is stored, once.";
export const NOT_STORED = "Not stored";
export const NOT_STORED_NOTE = "The server did not store it; save again to create it.";
export const NOT_STORED_CLOSED_NOTE = "The server did not store it; enter it again to create it.";
export const NO_ANSWER_YET_NOTE = "The record may already be stored. This row settles when the server answers; saving again sends nothing until then.";
export const LATE_STORED_NOTE = "The server answered late: it is stored once.";
export const CLOSED_ROW_STORED = "A record you entered was stored";
export const CLOSED_ROW_REFUSED = "A record you entered was not stored";
export const NOT_LISTED_YET = "Not in the list yet";
export const WAITING_FOR_CONNECTION = "Waiting for the connection";
export const SAVE_AGAIN = "Save again";
export const MATCH_EXISTS = "A matching record exists";

/** What the user is told of a create found stored without its answer. */
export const foundNote = (how: "late" | "stored", dropped: boolean) => (how === "late" ? LATE_STORED_NOTE : dropped ? FOUND_STORED_NOTE : FOUND_LISTED_NOTE);

type Rec = Record<string, unknown>;

const firstText = (r: Rec, keys: readonly string[]) => keys.map((k) => r[k]).find((v): v is string => typeof v === "string" && v.trim() !== "");

/** A record as the user tells it: serial number, type, payee or party, amount. */
export function recordLabel(r: Rec): string {
  return [
    r.slNo !== undefined && r.slNo !== null && r.slNo !== "" ? `SL ${r.slNo}` : null,
    firstText(r, ["paymentType"]) ?? null,
    firstText(r, ["pvNo"]) ? `PV ${r.pvNo}` : null,
    firstText(r, ["favoredTo", "favouredTo", "party", "description"]) ?? null,
    Number(r.amount) ? formatCurrency(Number(r.amount)) : null,
  ]
    .filter((p): p is string => p !== null)
    .join(" · ");
}

/** What the user is shown of a stored record like the row's: enough to tell it, and who stored it. */
export function matchText(r: Rec, author: StoredBy): string {
  const at = author.at && Number.isFinite(Date.parse(author.at)) ? format(new Date(author.at), "dd/MM/yyyy HH:mm") : null;
  const by = author.by ? `stored by ${author.by}${at ? ` on ${at}` : ""}` : at ? `stored on ${at}` : "stored by someone else";
  return `${recordLabel(r)}, ${by}. Your own create was not stored.`;
}

/**
 * The unsure outcome: the list does not hold the record `label` names, but the server never
 * answered. The user may send it again, told that it may double. `id`: the toast it replaces.
 */
export function toastNotListed(label: string, saveAgain: () => void, id?: string) {
  toast(NOT_LISTED_YET, {
    id,
    description: `${label ? `${label}. ` : ""}${MAY_DOUBLE}`,
    duration: Infinity,
    action: { label: SAVE_AGAIN, onClick: saveAgain },
  });
}
