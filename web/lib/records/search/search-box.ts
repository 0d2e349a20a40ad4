/** Shown beside the search box while it holds a term, e.g. "3 of 120". */
export function matchCountText(matchCount: number, totalCount: number): string {
  return `${matchCount} of ${totalCount}`;
}

/** The clear button and the match count show only while the box holds more than blanks. */
export function showsSearchExtras(value: string): boolean {
  return value.trim() !== "";
}

/**
 * Whether Escape in the search box is the box's own: it clears a box with text and goes no
 * further; in an empty box it passes on (an enclosing dialog may close).
 */
export function escapeClearsSearch(value: string): boolean {
  return value !== "";
}
