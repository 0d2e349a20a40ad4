"use client";
// What a record page's inline row may ask of the page's list: the ids listed now, and the page's
// check of a create whose answer was lost (the page reads its list again, whatever becomes of the row).
import { createContext, useContext } from "react";

import type { CreateChecks } from "./lost-create";

export interface RecordListAccess {
  /** The ids of the records the page lists now. */
  listedIds(): ReadonlySet<string>;
  /** Settles a create that got no answer. */
  checks: CreateChecks;
}

export const RecordListContext = createContext<RecordListAccess | null>(null);

export const useRecordList = () => useContext(RecordListContext);
