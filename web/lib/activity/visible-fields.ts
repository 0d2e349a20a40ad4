// The fields of a record kind's columns that a user may see, as the feed and the keys word what
// another user changed: a column hidden from the user is never named, nor read for a label.
import { parseStringList } from "@/lib/format";
import { KIND_TABLE_IDS } from "@/lib/records/kinds";
import { visibleHistoryFields } from "@/lib/records/history-entries";

import type { FeedUser } from "./labels";

/** Null where nothing is hidden: an administrator, or a table the user's rights do not limit. */
export function visibleFieldsOf(user: FeedUser | null | undefined, entityType: string): ReadonlySet<string> | null {
  if (!user || user.role === "ADMIN") return null;
  const tableId = KIND_TABLE_IDS[entityType];
  const entry = user.permissions?.find((p) => p.tableId === tableId);
  return entry ? visibleHistoryFields(parseStringList(entry.allowedColumns)) : null;
}
