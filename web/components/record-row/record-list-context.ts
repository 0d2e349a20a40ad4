"use client";
// What a record page's inline row may ask of the page's list: the ids listed now, and the page's
// settling of a create whose outcome is unknown (the page reads its list, whatever becomes of the row).
import { createContext, useContext } from "react";

import type { WriteUnknownError } from "@/lib/server-api";
import type { Authorship, StoredBy } from "@/lib/records/row";

type Rec = Record<string, unknown>;

/** A create that went out and got no answer, as the page settles it. */
export interface UnknownCreate {
  request: Rec;
  /** The ids listed as it went out: none of them is its record. */
  listedBefore: ReadonlySet<string>;
  error: WriteUnknownError;
  /** What the user entered, as a toast names it once the row is gone. */
  label: string;
  /** Sends the create again (the user chose to, told that it may double). */
  send(request: Rec): Promise<unknown>;
  /** Whether the row that sent it is still open: a closed row's outcome is the page's to tell. */
  alive(): boolean;
}

/** A stored record like a create's that is not known to be its own: another user's, or whose it cannot be told. */
export interface StoredMatch {
  record: Rec;
  author: StoredBy;
  whose: Exclude<Authorship, "mine">;
}

/** What became of a create whose outcome was unknown. */
export type CreateOutcome =
  | { kind: "created"; record: Rec; how: "late" | "stored" }
  | { kind: "refused"; error: Error }
  /** Answered late, but without the record. */
  | { kind: "absent" }
  /** The user chose to send it again, or to keep a stored record like it. */
  | { kind: "released" };

export interface CreateChecks {
  /**
   * Settles an unknown create: from its late answer, the server's push of it, or the list read
   * once the server can no longer be storing it. `unsure` is called when the list does not hold
   * it, with a stored record like it when there is one: nothing bounds how long the server
   * works, so it may still be stored, and its late answer or push still settles it.
   */
  settle(create: UnknownCreate, unsure: (match: StoredMatch | null) => void): Promise<CreateOutcome>;
  /**
   * Watches the pushes of a create still out: `shown` gets its record when one shows it stored
   * while its answer is still missing a while after. Answers the end of the watch.
   */
  watchPush(create: Pick<UnknownCreate, "request" | "listedBefore">, shown: (record: Rec) => void): () => void;
}

export interface RecordListAccess {
  /** The ids of the records the page lists now. */
  listedIds(): ReadonlySet<string>;
  /** Reads the listed records again from the server, as a push would change them. */
  readStored(): Promise<unknown>;
  checks: CreateChecks;
}

export const RecordListContext = createContext<RecordListAccess | null>(null);

export const useRecordList = () => useContext(RecordListContext);
