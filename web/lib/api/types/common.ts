// Server identifiers arrive as text or numbers and are passed back unchanged.
export type Id = string | number;
