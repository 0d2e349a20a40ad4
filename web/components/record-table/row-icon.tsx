// The few icons every row and column header draws, as one masked element each (the shapes are in
// globals.css): styling an inline svg and its shapes costs more than the rest of a row's cells.
export type RowIconName = "paperclip" | "ellipsis" | "grip-vertical" | "type" | "hash" | "list" | "calendar" | "square-check" | "funnel";

export function RowIcon({ name, className }: { name: RowIconName; className: string }) {
  return <span aria-hidden="true" data-icon={name} className={`row-icon row-icon-${name} ${className}`} />;
}
