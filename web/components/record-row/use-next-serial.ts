"use client";
// A new row's serial number is the server's to give: it comes after the row opens, and is no
// change of the user's unless the kind says so.
import { useEffect } from "react";

import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

import type { RecordRowKind, RowValues } from "./types";

const json = (v: unknown) => JSON.stringify(v);

interface SerialRow {
  mounted: { readonly current: boolean };
  values: { readonly current: RowValues };
  snapshot: { current: string };
  setValues: (next: RowValues) => void;
}

export function useNextSerial(isNew: boolean, kind: RecordRowKind, year: number, row: SerialRow) {
  useEffect(() => {
    if (!isNew) return;
    ServerApi.getNextSlNo(kind.kind, year).then(
      (slNo) => {
        if (!row.mounted.current) return;
        const next = { ...row.values.current, slNo: String(slNo) };
        if (!kind.serialIsChange) row.snapshot.current = json({ ...JSON.parse(row.snapshot.current), slNo: String(slNo) });
        row.setValues(next);
      },
      (error) => AppLogger.error("Failed to fetch next slNo:", error),
    );
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
}
