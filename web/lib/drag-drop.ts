// Files dragged over and dropped on the window, as the native layer reports them: a drop
// carries local paths, never file contents.
import { listen, type UnlistenFn } from "./bridge";

export interface DropPosition {
  x: number;
  y: number;
}

export type DragDropEvent =
  | { type: "enter"; paths: string[]; position: DropPosition | null }
  | { type: "over"; position: DropPosition | null }
  | { type: "leave" }
  | { type: "drop"; paths: string[]; position: DropPosition | null };

const NAMES = { enter: "velk://drag-enter", over: "velk://drag-over", leave: "velk://drag-leave", drop: "velk://drag-drop" } as const;

type Payload = { paths?: unknown; position?: unknown } | null | undefined;
const pathsOf = (p: Payload): string[] => (Array.isArray(p?.paths) ? p.paths.filter((x): x is string => typeof x === "string") : []);
const positionOf = (p: Payload): DropPosition | null => {
  const pos = p?.position as DropPosition | undefined;
  return pos && typeof pos.x === "number" && typeof pos.y === "number" ? { x: pos.x, y: pos.y } : null;
};

/** Subscribes to the window's drag-and-drop events; resolves with the unsubscribe function. */
export async function onDragDropEvent(handler: (e: DragDropEvent) => void): Promise<UnlistenFn> {
  const offs = await Promise.all([
    listen<Payload>(NAMES.enter, ({ payload }) => handler({ type: "enter", paths: pathsOf(payload), position: positionOf(payload) })),
    listen<Payload>(NAMES.over, ({ payload }) => handler({ type: "over", position: positionOf(payload) })),
    listen<Payload>(NAMES.leave, () => handler({ type: "leave" })),
    listen<Payload>(NAMES.drop, ({ payload }) => handler({ type: "drop", paths: pathsOf(payload), position: positionOf(payload) })),
  ]);
  return () => offs.forEach((off) => off());
}

/** The name of a dropped path: the text after its last "/" or "\\". */
export function droppedFileName(path: string, fallback: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return name === "" ? fallback : name;
}
