// What the user is told of a create whose outcome was unknown: the texts, and the record named
// well enough to tell it (also once its row is gone).
import { format } from "date-fns";

import { notSeenYetTitle, toastNotSeenYet } from "@/lib/writes/not-seen-yet";
import { formatCurrency } from "@/lib/format";
import type { Authorship, StoredBy } from "@/lib/records/row";
import { MAY_DOUBLE } from "@/lib/server-api";

export const LOST_CREATE_NOTE = "It may have been stored: the list is checked once the server is back and can no longer be storing it.";
export const FOUND_STORED_NOTE = "It was stored before the connection dropped.";
export const FOUND_LISTED_NOTE = "The server never answered, but it is stored, once.";
export const NO_ANSWER_YET_NOTE = "The record may already be stored. This row settles when the server answers; saving again sends nothing until then.";
export const LATE_STORED_NOTE = "The server answered late: it is stored once.";
export const CLOSED_ROW_STORED = "A record you entered was stored";
export const CLOSED_ROW_REFUSED = "A record you entered was not stored";
export const NOT_LISTED_YET = notSeenYetTitle("record");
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

/**
 * What the user is shown of a stored record like the row's: enough to tell it, who stored it as
 * far as that can be told, and that the user's own is not in the list yet (it may still be
 * stored: creating it again may double it).
 */
export function matchText(r: Rec, author: StoredBy, whose: Exclude<Authorship, "mine">): string {
  const at = author.at && Number.isFinite(Date.parse(author.at)) ? format(new Date(author.at), "dd/MM/yyyy HH:mm") : null;
  const on = at ? ` on ${at}` : "";
  const label = recordLabel(r);
  if (whose === "other") return `${label}, stored by ${author.by ?? "another user"}${on}. Yours is not in the list yet. ${MAY_DOUBLE}`;
  if (author.by !== null) {
    return `${label}, stored by ${author.by}${on}. It cannot be told whether that is you or another user of the same name. If it is not you, yours is not in the list yet. ${MAY_DOUBLE}`;
  }
  return `${label}${at ? `, stored on ${at}` : ""}. Who stored it cannot be told, so it may be yours. If it is not, yours is not in the list yet. ${MAY_DOUBLE}`;
}

/**
 * The unsure outcome: the list does not hold the record `label` names, but it may yet be stored.
 * The user may send it again, told that it may double. `id`: the toast it replaces.
 */
export function toastNotListed(label: string, saveAgain: () => void, id?: string) {
  toastNotSeenYet("record", { label, id, sendAgain: { label: SAVE_AGAIN, onClick: saveAgain } });
}
