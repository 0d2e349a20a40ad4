// The address the server page saves: the box normalised, or null when it is blank.
import { normalizeWsUrl } from "@/lib/ws/urls";

export function addressToSave(box: string): string | null {
  return box.trim() === "" ? null : normalizeWsUrl(box);
}
