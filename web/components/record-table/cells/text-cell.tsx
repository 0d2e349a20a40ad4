// A value as plain text; the search marks are drawn over it by the highlight registry.
export function TextCell({ value }: { value: unknown }) {
  if (value === null || value === undefined) return null;
  return <span className="truncate">{typeof value === "object" ? "" : String(value)}</span>;
}
