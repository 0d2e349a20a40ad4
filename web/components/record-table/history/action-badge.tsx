// The badge of a log entry's action in the history timeline.
import { Badge } from "@/components/ui/badge";
import { cn } from "@/lib/utils";

const ACTIONS: Record<string, { label: string; className: string }> = {
  CREATE: { label: "Created", className: "bg-green-600 text-white" },
  UPDATE: { label: "Updated", className: "bg-blue-600 text-white" },
  DOCUMENT_ADD: { label: "Docs Added", className: "bg-teal-600 text-white" },
  UNDO: { label: "Undone", className: "bg-orange-500 text-white" },
  REDO: { label: "Redone", className: "bg-purple-600 text-white" },
};

export function ActionBadge({ action }: { action: unknown }) {
  const text = typeof action === "string" ? action : "";
  const known = Object.prototype.hasOwnProperty.call(ACTIONS, text) ? ACTIONS[text] : undefined;
  if (!known) return <Badge variant="outline">{text}</Badge>;
  return <Badge className={cn("border-transparent", known.className)}>{known.label}</Badge>;
}
