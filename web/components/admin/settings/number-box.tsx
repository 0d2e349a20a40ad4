"use client";

import { useEffect, useState } from "react";

import type { FieldProps } from "@/components/admin/use-edited-form";
import { Input } from "@/components/ui/input";
import { numberEdit } from "@/lib/admin/tally-settings";

// A number typed as text: an empty box is 0, a finite number is taken, other text is refused.
export function NumberBox({ id, field, value, onValue }: { id: string; field: FieldProps; value: number; onValue: (n: number) => void }) {
  const [text, setText] = useState(String(value));
  useEffect(() => {
    setText((t) => (numberEdit(t, Number.NaN) === value ? t : String(value)));
  }, [value]);
  return (
    <Input
      id={id}
      {...field}
      inputMode="decimal"
      value={text}
      onChange={(e) => {
        const t = e.target.value;
        const n = numberEdit(t, Number.NaN);
        if (Number.isNaN(n)) return;
        setText(t);
        onValue(n);
      }}
    />
  );
}
