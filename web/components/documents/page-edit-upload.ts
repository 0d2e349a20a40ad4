// A phone page replaced by its edited picture. The upload is a write like any other: an answer
// that does not come (the connection ended after the request went out) leaves its outcome
// unknown, never failed, and a read of the session's pages settles it: the page holding another
// file than before is the edit stored. A read that does not show it proves nothing after a drop.
import { toast } from "sonner";

import { AppLogger } from "@/lib/logger";
import { getMobileUploadFiles, MAY_DOUBLE, NOT_ANSWERED_NOTE, NOT_ANSWERED_YET, type Id } from "@/lib/server-api";
import { DONE_AFTER_ALL, DONE_NOTE, NOT_LISTED_YET } from "@/lib/writes/write-toast";

export type PageEditOutcome = "stored" | "refused" | "not-seen";

export const IMAGE_UPDATED = "Image updated";
export const EDIT_REFUSED = "Failed to save edited image";

/** Sends the edited picture of page `pageId` (stored as `oldPath`) and answers how it ended, told to the user. */
export async function uploadPageEdit(baseUrl: string, sessionId: string, pageId: Id, oldPath: string, file: File): Promise<PageEditOutcome> {
  const form = new FormData();
  form.append("file", file, file.name);
  let res: Response;
  try {
    res = await fetch(`${baseUrl}/api/upload/${sessionId}?fileId=${encodeURIComponent(String(pageId))}`, { method: "POST", body: form });
  } catch (err) {
    AppLogger.warn("[AttachmentUpload] No answer to the edited page; outcome unknown:", err);
    const id = `page-edit:${sessionId}:${String(pageId)}`;
    toast.warning(NOT_ANSWERED_YET, { id, description: NOT_ANSWERED_NOTE, duration: Infinity });
    return settleByRead(id, sessionId, pageId, oldPath);
  }
  if (res.ok) {
    toast.success(IMAGE_UPDATED);
    return "stored";
  }
  toast.error(EDIT_REFUSED);
  return "refused";
}

async function settleByRead(id: string, sessionId: string, pageId: Id, oldPath: string): Promise<PageEditOutcome> {
  try {
    const page = (await getMobileUploadFiles(sessionId)).find((f) => String(f.id) === String(pageId));
    if (page && page.filePath !== oldPath) {
      toast.success(DONE_AFTER_ALL, { id, description: DONE_NOTE, duration: 6000 });
      return "stored";
    }
  } catch (err) {
    AppLogger.warn("[AttachmentUpload] The read that would settle the edited page failed:", err);
  }
  toast.warning(NOT_LISTED_YET, { id, description: `The edited picture is not on the page yet. ${MAY_DOUBLE}`, duration: Infinity });
  return "not-seen";
}
