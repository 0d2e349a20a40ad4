"use client";
// What a record page's inline row may ask of the page's list: the ids listed now, and the year's
// list read again (after a create whose answer was lost, to see whether the server stored it).
import { createContext, useContext } from "react";

export interface RecordListAccess {
  /** The ids of the records the page lists now. */
  listedIds(): ReadonlySet<string>;
  /** Reads the year's list again into the page; answers the records as the server sent them. */
  reload(): Promise<readonly unknown[]>;
}

export const RecordListContext = createContext<RecordListAccess | null>(null);

export const useRecordList = () => useContext(RecordListContext);
