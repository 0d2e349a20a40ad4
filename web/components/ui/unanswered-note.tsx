// The line a form shows while its write is unanswered: nothing more goes out for it yet.
import { NOT_ANSWERED_NOTE, NOT_ANSWERED_YET } from "@/lib/server-api";

export function UnansweredNote() {
  return (
    <p role="status" className="text-xs text-amber-700 dark:text-amber-400">
      {NOT_ANSWERED_YET}. {NOT_ANSWERED_NOTE}
    </p>
  );
}
