// What the user is told when a write the page let go of (sent again at their word, or not shown
// by a read after a drop) lands after their later write of the same thing: the server now holds
// the earlier value, and they may save the later one again.
import { toast } from "sonner";

import { SETTING_LABELS } from "@/lib/admin/general-settings";
import { detailLabel } from "@/lib/reconciliation/record-fields";
import { listValue } from "@/lib/records/list-values";
import { formatError, onLateLanding, onWindowLanding, type LateLanding, type WindowLanding } from "@/lib/server-api";

export const EARLIER_LANDED = "An earlier save reached the server after your later one";
export const SAVE_LATER_AGAIN = "Save the later one again";

type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => v !== null && typeof v === "object" && !Array.isArray(v);
// A value as the page shows it: a record's amount or date as its column writes it.
const shown = (key: string, v: unknown) =>
  v === null || v === undefined || v === "" ? "nothing" : (listValue(key, v) ?? (typeof v === "object" ? JSON.stringify(v) : String(v)));

// A field as the user reads it: the setting's label on its page, or the record column's label.
const labelOf = (key: string) => SETTING_LABELS[key] ?? detailLabel(key);

/** A write's values by the field they set: its request's fields, or a setting's value under its key. */
function valuesOf(params: unknown): Rec {
  if (!isRec(params)) return {};
  const request = isRec(params.request) ? params.request : params;
  if (typeof params.key === "string" && "value" in request) return { [params.key]: request.value };
  return request;
}

/** The fields the two writes set differently, as "Label value" of each; every field of the earlier when none differ. */
export function landingValues(landing: Pick<LateLanding, "params" | "later">): { now: string; later: string } {
  const early = valuesOf(landing.params);
  const late = valuesOf(landing.later.params);
  const differ = Object.keys(early).filter((k) => k in late && JSON.stringify(early[k]) !== JSON.stringify(late[k]));
  const fields = differ.length > 0 ? differ : Object.keys(early);
  return {
    now: fields.map((k) => `${labelOf(k)} ${shown(k, early[k])}`).join(", "),
    later: fields.map((k) => `${labelOf(k)} ${shown(k, late[k])}`).join(", "),
  };
}

// Where the two saves came from, when they came from both windows of this user.
const FROM = { mine: "This window's save reached the server after your other window's later one.", theirs: "Your other window's save reached the server after this window's later one." };

// The other window's whole-record save, landed after this window's later one: which of its fields
// it put back is for that window to say; here the form shows what the server holds.
export const WHOLE_LANDED_NOTE =
  "Your other window's save reached the server after this window's later one and may have put back what you saved here. The form shows what the server holds now.";

function tell(landing: LateLanding | WindowLanding): void {
  if ("whole" in landing && landing.whole) {
    toast.warning(EARLIER_LANDED, { description: WHOLE_LANDED_NOTE, duration: Infinity });
    return;
  }
  const { now, later } = landingValues(landing);
  const from = "mine" in landing ? `${landing.mine ? FROM.mine : FROM.theirs} ` : "";
  toast.warning(EARLIER_LANDED, {
    description: `${from}The server now holds ${now}, not your later ${later}.`,
    duration: Infinity,
    action: {
      label: SAVE_LATER_AGAIN,
      onClick: () =>
        void landing.later.sendAgain().then(
          () => toast.success("Saved again", { description: `The server holds ${later}.` }),
          (err) => toast.error("Not saved again", { description: formatError(err) }),
        ),
    },
  });
}

/** Tells every late landing; called once for the page. */
export function tellLateLandings(): void {
  onLateLanding(tell);
  onWindowLanding(tell);
}
