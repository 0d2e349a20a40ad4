"use client";
// The row's uniqueness checks of its unique fields (a cheque or voucher number): one question
// per leave, an answer about a value the box no longer holds dropped, and the field errors of
// taken values. A failed check counts as free: the server's own constraint still reports it.
import { useEffect, useRef, useState, type RefObject } from "react";

import type { TableRecord } from "@/components/record-table";

import type { RecordRowKind, RowValues } from "./types";

type Errors = Readonly<Record<string, string>>;

const without = (errors: Errors, field: string): Errors => {
  if (!(field in errors)) return errors;
  const { [field]: _gone, ...rest } = errors;
  return rest;
};

export function useUniqueCheck(
  kind: RecordRowKind,
  valuesRef: RefObject<RowValues>,
  recordRef: RefObject<TableRecord | undefined>,
  yearRef: RefObject<number>,
) {
  const [errors, setErrorsState] = useState<Errors>({});
  // Read by a save that starts before the next render.
  const errorsRef = useRef<Errors>(errors);
  const pending = useRef(new Map<string, Promise<boolean>>());
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const setErrors = (update: (prev: Errors) => Errors) => {
    errorsRef.current = update(errorsRef.current);
    if (mounted.current) setErrorsState(errorsRef.current);
  };

  const check = (field: string, value: unknown): Promise<boolean> => {
    const text = value === null || value === undefined ? "" : String(value);
    if (text.trim() === "") return Promise.resolve(true);
    const excludeId = recordRef.current ? recordRef.current.id : null;
    const asked = kind.checkUnique(field, text, yearRef.current, excludeId).then(
      (free) => {
        // An answer about a value the box no longer holds is dropped.
        if (String(valuesRef.current[field] ?? "") !== text) return true;
        const message = kind.unique.find((u) => u.field === field)?.message ?? "Already exists";
        setErrors((prev) => (free ? without(prev, field) : { ...prev, [field]: message }));
        return free;
      },
      () => true,
    );
    pending.current.set(field, asked);
    void asked.finally(() => {
      if (pending.current.get(field) === asked) pending.current.delete(field);
    });
    return asked;
  };

  return {
    errors,
    errorsRef,
    check,
    /** The checks still out, to wait for; null when none is. */
    settled: () => (pending.current.size > 0 ? Promise.allSettled([...pending.current.values()]) : null),
    /** A changed value is no longer known to be taken. */
    clear: (field: string) => setErrors((prev) => without(prev, field)),
    /** The server refused a save for a taken value. */
    set: (field: string, message: string) => setErrors((prev) => ({ ...prev, [field]: message })),
  };
}
