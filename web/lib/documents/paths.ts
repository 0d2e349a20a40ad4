// Telling stored paths from addresses, and what kind of file a path holds.

export type FileKind = "image" | "pdf" | "unknown";

const IMAGE_EXTENSIONS = new Set(["jpg", "jpeg", "png", "gif", "webp", "svg", "bmp"]);
const ADDRESS_PREFIXES = ["http://", "https://", "blob:", "data:"];

export function isStoredPath(text: unknown): text is string {
  if (typeof text !== "string" || text === "") return false;
  const lower = text.toLowerCase();
  if (ADDRESS_PREFIXES.some((p) => lower.startsWith(p))) return false;
  return !text.startsWith("/attachments/");
}

// The path without its query and fragment.
export function stripQuery(path: string): string {
  return path.split("?")[0].split("#")[0];
}

export function fileKindOf(path: unknown, mimeType?: string | null): FileKind {
  const mime = typeof mimeType === "string" ? mimeType.trim().toLowerCase() : "";
  if (mime.startsWith("image/")) return "image";
  if (mime === "application/pdf") return "pdf";
  if (typeof path !== "string" || path === "") return "unknown";
  const name = fileBaseName(stripQuery(path));
  const dot = name.lastIndexOf(".");
  if (dot === -1) return "unknown";
  const ext = name.slice(dot + 1).toLowerCase();
  if (IMAGE_EXTENSIONS.has(ext)) return "image";
  return ext === "pdf" ? "pdf" : "unknown";
}

export function fileBaseName(path: string): string {
  const base = path.slice(path.lastIndexOf("/") + 1);
  return base === "" ? path : base;
}
