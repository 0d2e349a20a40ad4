// The desktop tab's part of the upload: every local page named after its record and place and
// uploaded, then every page with a stored path listed for the dialog to attach. A page whose
// upload fails keeps its file and is marked, so that nothing the user picked is lost.
import { toast } from "sonner";

import { buildAttachmentFileName } from "@/lib/documents";
import { documentTypeLabel } from "@/lib/records/kinds";
import { formatError, isWriteBusy, isWriteUnknown, uploadFile, type DocumentConfig, type Id } from "@/lib/server-api";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";

import type { Tiles } from "./use-staged-pages";

export interface FinalizedPage {
  path: string;
  type: string;
  existing: boolean;
  replacesPath?: string;
}

export interface FinalizeInput {
  tiles: Tiles;
  configs: DocumentConfig[];
  mainType: string;
  recordId?: Id | null;
  recordData?: Record<string, unknown>;
  /** A page's file is stored: a retry after a failed attach sends the stored page, not the file again. */
  onStored: (type: string, key: string, path: string) => void;
  /** A page's upload failed, or got no answer (`unanswered`): it stays staged with the reason, for a retry or removal. */
  onFailed: (type: string, key: string, reason: string, unanswered: boolean) => void;
}

export interface FinalizeResult {
  /** Every page that has a stored path, in tile and page order. */
  pages: FinalizedPage[];
  /** How many pages could not be uploaded. */
  failed: number;
}

export async function finalizeTileUploads({ tiles, configs, mainType, recordId, recordData, onStored, onFailed }: FinalizeInput): Promise<FinalizeResult> {
  const out: FinalizedPage[] = [];
  let failed = 0;
  for (const [type, pages] of tiles) {
    const config = configs.find((c) => c.mainType === mainType && c.documentType === type);
    for (const [i, page] of pages.entries()) {
      let path = page.path;
      if (page.file) {
        try {
          const name = buildAttachmentFileName({
            documentType: type,
            namingFormat: config?.namingFormat,
            recordId: recordId ?? undefined,
            recordData,
            // A local name is no address: "#" and "?" in it are part of the name.
            originalName: page.file.name.replace(/[?#]/g, "_"),
            pageIndex: i + 1,
            pageTotal: pages.length,
          });
          path = await uploadFile(name, page.file, { uploadKey: page.uploadKey });
          if (!path) throw new Error("No stored path in the answer");
          onStored(type, page.key, path);
        } catch (err) {
          // A page whose answer did not come may be stored: not answered yet, never "failed". It
          // stays staged, and its upload key finds what the lost attempt stored.
          const unanswered = isWriteUnknown(err) || isWriteBusy(err);
          logWriteError(`Failed to upload page for ${type}:`, err);
          const reason = formatError(err);
          if (unanswered) toastWriteError(err);
          else toast.error(`Failed to upload ${documentTypeLabel(type)}: ${reason}`);
          onFailed(type, page.key, reason, unanswered);
          failed += 1;
          continue;
        }
      }
      if (!path) continue;
      out.push({ path, type, existing: !!page.existing && !page.replacesPath, ...(page.replacesPath ? { replacesPath: page.replacesPath } : {}) });
    }
  }
  return { pages: out, failed };
}
