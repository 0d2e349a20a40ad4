// The arithmetic of the image editor: crop rectangles, turned sizes and the media type a name asks for.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const MIN_CROP = 20;

// A rectangle with a negative side flipped, at least MIN_CROP wide and high, at most the area
// and inside it.
export function clampCropRect(rect: Rect, areaWidth: number, areaHeight: number): Rect {
  let { x, y, width, height } = rect;
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  width = Math.min(Math.max(width, MIN_CROP), areaWidth);
  height = Math.min(Math.max(height, MIN_CROP), areaHeight);
  x = Math.min(Math.max(x, 0), areaWidth - width);
  y = Math.min(Math.max(y, 0), areaHeight - height);
  return { x, y, width, height };
}

export function turnedSize(width: number, height: number, angle: number): { width: number; height: number } {
  return angle % 180 === 0 ? { width, height } : { width: height, height: width };
}

export function turn(angle: number, by: 90 | -90): number {
  return (((angle + by) % 360) + 360) % 360;
}

const TYPES_BY_EXTENSION: Record<string, string> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  gif: "image/gif",
};

// The media type a file name asks for; else the file's own, else JPEG.
export function mimeTypeForName(name: string, own?: string | null): string {
  const dot = name.lastIndexOf(".");
  const ext = dot === -1 ? "" : name.slice(dot + 1).toLowerCase();
  return TYPES_BY_EXTENSION[ext] ?? (own || "image/jpeg");
}

// Media type of a dropped file, from its extension.
export function mimeTypeOfDroppedName(name: string): string {
  const dot = name.lastIndexOf(".");
  const ext = dot === -1 ? "" : name.slice(dot + 1).toLowerCase();
  if (ext === "pdf") return "application/pdf";
  return TYPES_BY_EXTENSION[ext] ?? "application/octet-stream";
}

// The last component of a local path, "/" or "\" separated.
export function droppedFileName(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return name === "" ? "dropped-file" : name;
}
