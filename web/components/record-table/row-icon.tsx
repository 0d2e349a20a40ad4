// The few icons every row, column header and the pager draw, as a mask over the text colour (the
// shapes are in globals.css) drawn before the content of the element that holds them: styling an
// inline svg and its shapes, or an element of its own per icon, costs more than the rest of a
// row's cells.
export type RowIconName =
  | "paperclip"
  | "ellipsis"
  | "grip-vertical"
  | "type"
  | "hash"
  | "list"
  | "calendar"
  | "square-check"
  | "funnel"
  | "chevron-left"
  | "chevron-right"
  | "chevrons-left"
  | "chevrons-right";

const GLYPH_SIZES = {
  3: "[--glyph-size:calc(var(--spacing)*3)]",
  3.5: "[--glyph-size:calc(var(--spacing)*3.5)]",
  4: "[--glyph-size:calc(var(--spacing)*4)]",
} as const;

/** The classes that have an element draw the icon `name` at one of the sizes before its content. */
export function glyphClass(name: RowIconName, size: keyof typeof GLYPH_SIZES): string {
  return `row-glyph row-icon-${name} ${GLYPH_SIZES[size]}`;
}
