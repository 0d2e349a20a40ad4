"use client";

import { Users } from "lucide-react";

import type { Clash } from "./use-edited-form";

function shown(value: unknown): string {
  if (typeof value === "boolean") return value ? "on" : "off";
  if (Array.isArray(value)) {
    return value.map((v) => (v && typeof v === "object" ? Object.values(v).join(" → ") : String(v))).join(", ");
  }
  if (value === undefined || value === null || value === "") return "(empty)";
  return String(value);
}

// Fields another administrator (or the user's other window) saved while this one was changing
// them: their values, and that a save here replaces them.
export function ChangedByAnother({
  clashes,
  heading = "Changed by another administrator while you were editing",
  by = "they",
  replaces = "Saving",
}: {
  clashes: readonly Clash[];
  heading?: string;
  by?: string;
  replaces?: string;
}) {
  if (clashes.length === 0) return null;
  // Saved in this user's other window: named as theirs, never another administrator's.
  const own = clashes.every((c) => c.by === "your other window");
  if (own && heading === "Changed by another administrator while you were editing") heading = "Changed in your other window while you were editing";
  if (own && by === "they") by = "your other window";
  return (
    <div
      role="alert"
      data-slot="changed-by-another"
      className="flex items-start gap-2 rounded-md border border-amber-500/50 bg-amber-500/10 p-3 text-sm text-amber-800 dark:text-amber-300"
    >
      <Users className="mt-0.5 size-4 shrink-0" />
      <div className="min-w-0">
        <p className="font-medium">{heading}</p>
        <ul className="mt-1 list-disc pl-4">
          {clashes.map((c) => (
            <li key={c.field} data-field={c.field}>
              {c.label}: {by} saved “{shown(c.theirs)}”. {replaces} replaces it with yours.
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
