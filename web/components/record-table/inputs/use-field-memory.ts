"use client";
// The entries a field-memory box offers: the column's own, loaded when the box shows or its
// column changes, and those learned for the linked value, loaded when the link changes. Failures
// leave a list empty; an answer that arrives after a newer request or after the box is gone is
// dropped.
import { useCallback, useEffect, useRef, useState } from "react";

import { withLearnedEntry } from "@/lib/records/inline";
import { getFieldMemory, recordFieldMemory, type FieldMemoryEntry } from "@/lib/server-api";

export function useFieldMemory(tableId: string, columnId: string, linkedColumnId?: string, linkedValue?: string) {
  const [general, setGeneral] = useState<FieldMemoryEntry[]>([]);
  const [linked, setLinked] = useState<FieldMemoryEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const generalTag = useRef(0);
  const linkedTag = useRef(0);

  useEffect(() => {
    const tag = ++generalTag.current;
    setLoading(true);
    getFieldMemory(tableId, columnId).then(
      (entries) => {
        if (tag !== generalTag.current) return;
        setGeneral(Array.isArray(entries) ? entries : []);
        setLoading(false);
      },
      () => {
        if (tag !== generalTag.current) return;
        setGeneral([]);
        setLoading(false);
      },
    );
    return () => {
      generalTag.current++;
    };
  }, [tableId, columnId]);

  useEffect(() => {
    const tag = ++linkedTag.current;
    if (!linkedColumnId || !linkedValue || linkedValue.trim() === "") {
      setLinked([]);
      return;
    }
    getFieldMemory(tableId, columnId, linkedColumnId, linkedValue).then(
      (entries) => {
        if (tag === linkedTag.current) setLinked(Array.isArray(entries) ? entries : []);
      },
      () => {
        if (tag === linkedTag.current) setLinked([]);
      },
    );
    return () => {
      linkedTag.current++;
    };
  }, [tableId, columnId, linkedColumnId, linkedValue]);

  const learn = useCallback(
    (value: string) => {
      recordFieldMemory({ tableId, columnId, value }).then(
        (entry) => {
          if (entry && typeof entry.value === "string") setGeneral((g) => withLearnedEntry(g, entry));
        },
        () => undefined,
      );
    },
    [tableId, columnId],
  );

  return { general, linked, loading, learn };
}
