// The page's own writes of a record, as an open row tells them from other users' changes: a
// stored value one of them set is the user's own, however it arrived (its echo, a read after a
// drop); and a save the row holds behind an unknown one is known to the write path, which then
// never says the page shows what that write stored.
import { sentByOtherWindow, sentByThisPage, waitsBehind, writeKey, writeState, type RecordKind } from "@/lib/server-api";

const UPDATES = { BANK_PAYMENT: "update_bank_payment", BANK_RECEIPT: "update_bank_receipt", BANK_DEPOSIT: "update_bank_daily_deposit" } as const;

/** The key of a record's own writes (its updates and deletes). */
export const recordWriteKey = (kind: RecordKind, id: unknown): string => writeKey(UPDATES[kind], { id });

/** Whether the value `record` holds for `field` is one this page's own write of it set. */
export const ownStoredValue = (kind: RecordKind, record: { id: unknown } & Record<string, unknown>, field: string): boolean =>
  sentByThisPage(recordWriteKey(kind, record.id), field, record);

/** A save of the record waits in its open row for the record's unknown write to settle. */
export const saveWaitsBehind = (kind: RecordKind, id: unknown): void => waitsBehind(recordWriteKey(kind, id));

/** Whether the record's last write got no answer yet: a save of its row waits behind it. */
export const writeUnknown = (kind: RecordKind, id: unknown): boolean => writeState(recordWriteKey(kind, id)) === "unknown";

/** Whether the value `record` holds for `field` is one this user's other window set: theirs, never another user's. */
export const otherWindowValue = (kind: RecordKind, record: { id: unknown } & Record<string, unknown>, field: string): boolean =>
  sentByOtherWindow(recordWriteKey(kind, record.id), field, record);

/** The other window's note of its write may come after its push: who asks again hears it here. */
export { onOtherWindowNote } from "@/lib/server-api";
