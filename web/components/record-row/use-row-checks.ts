"use client";
// The row's field checks: the messages shown, each field's checked on leave and all of them once
// a save was tried, and shown messages that follow the values as they change.
import { useCallback, useRef, useState, type RefObject } from "react";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import type { MaskedDateStatus } from "@/lib/records/inline";

import type { RecordRowKind, RowValues } from "./types";

type Errors = Readonly<Record<string, string>>;

// The messages of `fields` brought in line with `issues`; the same object when nothing changed.
function follow(prev: Record<string, string>, issues: readonly { field: string; message: string }[], fields: readonly string[]) {
  let next: Record<string, string> | null = null;
  for (const field of fields) {
    const hit = issues.find((i) => i.field === field);
    if (hit ? prev[field] === hit.message : !(field in prev)) continue;
    next ??= { ...prev };
    if (hit) next[field] = hit.message;
    else delete next[field];
  }
  return next ?? prev;
}

export function useRowChecks(
  kind: RecordRowKind,
  values: RefObject<RowValues>,
  props: RefObject<InlineRowProps<TableRecord>>,
  year: RefObject<number>,
) {
  const [errors, setErrors] = useState<Errors>({});
  const errorsRef = useRef<Errors>(errors);
  errorsRef.current = errors;
  const dateStatus = useRef<Record<string, MaskedDateStatus | undefined>>({});

  const checkContext = () => ({ year: year.current, requiredFields: props.current.requiredFields, dateStatus: dateStatus.current });

  const runChecks = useCallback(
    (only?: string) => {
      const issues = kind.check(values.current, checkContext());
      setErrors((prev) => (only === undefined ? Object.fromEntries(issues.map((i) => [i.field, i.message])) : follow(prev, issues, [only])));
      return issues;
    },
    [kind], // eslint-disable-line react-hooks/exhaustive-deps
  );

  // A change may end the rule behind a message already shown (CHEQUE no longer required once the
  // type is TT, a sales cash day no longer too far once the date moves): shown messages follow
  // the values, gone or updated, while a field not yet left gets none of its own.
  const refreshShown = useCallback(() => {
    setErrors((prev) => {
      const shown = Object.keys(prev);
      return shown.length === 0 ? prev : follow(prev, kind.check(values.current, checkContext()), shown);
    });
  }, [kind]); // eslint-disable-line react-hooks/exhaustive-deps

  return { errors, errorsRef, dateStatus, runChecks, refreshShown };
}
