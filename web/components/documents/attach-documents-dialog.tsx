"use client";
// Attaching scanned documents to one payment, receipt or deposit: pages from the desktop or a
// phone, sorted by document type, uploaded and attached when the user clicks Upload.
import { format } from "date-fns";
import { useCallback, useEffect, useRef, useState } from "react";

import { useReadAgain } from "@/lib/writes/read-again";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import { firstPresent, readRecordDate } from "@/lib/documents/record-date";
import { documentTypesOf, documentTypeLabel } from "@/lib/records/kinds";
import {
  attachDocumentToRecord,
  deleteAttachment,
  getDocumentConfigs,
  getRecordDocuments,
  isWriteUnknown,
  settleWrite,
  type DocumentConfig,
  type Id,
  type WriteUnknownError,
} from "@/lib/server-api";
import { isUnanswered } from "@/lib/ws-client";
import { cn } from "@/lib/utils";
import { DocumentTileGrid, type DocumentTileGridHandle } from "./document-tile-grid";
import { MobileScanGrid, type MobileScanGridHandle } from "./mobile-scan-grid";
import { UnsavedChangesDialog } from "./unsaved-changes-dialog";

export interface AttachDocumentsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  recordId?: Id | null;
  /** The record is not on the server yet although it has its id (made by the client): pages are
   * named with the id and reported, but nothing is attached until the record is created. */
  isNewRecord?: boolean;
  mainType: string;
  recordData?: Record<string, unknown>;
  onUploadComplete?: (ref: AttachmentRef) => void;
  onAttachmentDeleted?: (ref: AttachmentRef) => void;
}

const defaultConfigs = (mainType: string): DocumentConfig[] =>
  (documentTypesOf(mainType) ?? []).map((documentType) => ({ mainType, documentType, isRequired: false, namingFormat: null }));

const present = (v: unknown) => v !== undefined && v !== null && !(typeof v === "string" && v.trim() === "");

export function AttachDocumentsDialog({
  open,
  onOpenChange,
  recordId,
  isNewRecord = false,
  mainType,
  recordData,
  onUploadComplete,
  onAttachmentDeleted,
}: AttachDocumentsDialogProps) {
  const [configs, setConfigs] = useState<DocumentConfig[]>(() => defaultConfigs(mainType));
  const [tab, setTab] = useState("desktop");
  const [desktopPending, setDesktopPending] = useState(false);
  const [mobilePending, setMobilePending] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [asking, setAsking] = useState(false);
  const batchId = useRef("");
  // Paths attached in this opening: a retry after a failure does not attach them again.
  const attached = useRef(new Set<string>());
  // Paths whose attach got no answer: the record is read before they are sent again.
  // Pages whose attach went unanswered, with that attach while it is unknown.
  const unsure = useRef(new Map<string, WriteUnknownError | null>());
  const desktop = useRef<DocumentTileGridHandle>(null);
  const mobile = useRef<MobileScanGridHandle>(null);
  const hasId = recordId !== undefined && recordId !== null;
  const saved = hasId && !isNewRecord;

  useEffect(() => {
    if (!open) {
      setTab("desktop");
      return;
    }
    batchId.current = crypto.randomUUID();
    attached.current = new Set();
    unsure.current = new Map();
    setUploading(false);
    setAsking(false);
    setConfigs(defaultConfigs(mainType));
  }, [open, mainType]);
  const [configsRead, setConfigsRead] = useState(0);
  useEffect(() => {
    if (!open) return;
    let live = true;
    getDocumentConfigs(mainType).then(
      (list) => live && Array.isArray(list) && list.length > 0 && setConfigs(list),
      () => undefined,
    );
    return () => void (live = false);
  }, [open, mainType, configsRead]);
  useReadAgain("attach-documents", open ? () => setConfigsRead((n) => n + 1) : null);

  const pending = desktopPending || mobilePending;

  // Closes only when everything went: pages that failed stay staged, marked, to retry or remove.
  const runUpload = useCallback(async () => {
    setUploading(true);
    try {
      const { pages, failed } = (await desktop.current?.finalizeUploads()) ?? { pages: [], failed: 0 };
      const seen = new Set<string>();
      for (const page of pages) {
        if (seen.has(page.path)) continue;
        seen.add(page.path);
        if (page.existing) continue;
        if (saved && !attached.current.has(page.path)) {
          try {
            // An attach whose answer was lost may have landed: the record tells.
            const lost = unsure.current.get(page.path);
            const onRecord = unsure.current.has(page.path) && toAttachmentRefs(await getRecordDocuments(mainType, recordId!)).some((r) => r.path === page.path);
            // The record's own account settles the attach that went unanswered.
            if (lost) settleWrite(lost.key, onRecord ? { kind: "done", result: null } : { kind: "absent" });
            if (onRecord) {
              attached.current.add(page.path);
            } else {
              await attachDocumentToRecord(mainType, recordId!, page.path, page.type, batchId.current);
            }
          } catch (err) {
            if (isUnanswered(err)) unsure.current.set(page.path, isWriteUnknown(err) ? err : null);
            logWriteError("Failed to attach document:", err);
            toastWriteError(err);
            return false;
          }
          unsure.current.delete(page.path);
          attached.current.add(page.path);
        }
        onUploadComplete?.({ path: page.path, type: page.type });
        // The replacement is on the record; only now does the replaced page come off it.
        if (page.replacesPath) {
          if (saved) {
            try {
              await deleteAttachment(mainType, recordId!, page.replacesPath);
            } catch (err) {
              logWriteError(`Failed to replace page for ${page.type}:`, err);
            }
          }
          desktop.current?.markDetached(page.replacesPath);
          onAttachmentDeleted?.({ path: page.replacesPath, type: page.type });
        }
      }
      const mobileFailed = (await mobile.current?.finalizeAllSessions()) ?? 0;
      return failed === 0 && mobileFailed === 0;
    } finally {
      setUploading(false);
    }
  }, [mainType, recordId, saved, onUploadComplete, onAttachmentDeleted]);

  const uploadAndClose = async () => {
    if (await runUpload()) onOpenChange(false);
  };

  // The pages of an upload under way are not dropped: the dialog stays until it ends.
  const requestClose = (next: boolean) => {
    if (next) return onOpenChange(true);
    if (uploading) return;
    if (desktop.current?.hasPending() || mobile.current?.hasPending()) return setAsking(true);
    onOpenChange(false);
  };

  const data = recordData ?? {};
  const reference = firstPresent(data, ["pvNo", "refNo", "depNo"]) ?? (hasId ? recordId : undefined) ?? "NEW";
  const dateValue = firstPresent(data, ["date", "pvDate", "depDate"]);
  const date = (typeof dateValue === "string" && readRecordDate(dateValue)) || new Date();
  const amount = data.amount;
  const existingCounts: Record<string, number> = {};
  for (const ref of toAttachmentRefs(data.documents)) existingCounts[ref.type] = (existingCounts[ref.type] ?? 0) + 1;

  return (
    <>
      <Dialog open={open} onOpenChange={requestClose}>
        <DialogContent
          className="flex max-h-[92vh] flex-col sm:max-w-4xl"
          showCloseButton={!uploading}
          onPointerDownOutside={(e) => e.preventDefault()}
          onInteractOutside={(e) => e.preventDefault()}
          data-testid="attach-dialog"
        >
          <DialogHeader>
            <div className="flex items-center gap-2">
              <DialogTitle>Attach Documents</DialogTitle>
              <span className="text-sm text-muted-foreground">{documentTypeLabel(mainType)}</span>
              <Badge variant="secondary">{present(data.paymentType) ? String(data.paymentType) : "CHEQUE"}</Badge>
            </div>
            <DialogDescription asChild>
              <div className="flex flex-wrap gap-x-6 gap-y-1 rounded-md bg-muted px-3 py-2 text-xs text-foreground">
                <span>
                  <b>Reference</b> {String(reference)}
                </span>
                {present(data.pvNo) && (
                  <span>
                    <b>PV No</b> {String(data.pvNo)}
                  </span>
                )}
                {present(data.chequeNo) && (
                  <span>
                    <b>Chq No</b> {String(data.chequeNo)}
                  </span>
                )}
                <span>
                  <b>Date</b> {format(date, "dd MMM yyyy")}
                </span>
                {amount !== undefined && amount !== null && (
                  <span>
                    <b>Amount</b> {new Intl.NumberFormat("en-US", { style: "currency", currency: "AED" }).format(Number(amount))}
                  </span>
                )}
              </div>
            </DialogDescription>
          </DialogHeader>
          <Tabs value={tab} onValueChange={setTab}>
            <TabsList className="w-full">
              <TabsTrigger value="desktop">DESKTOP UPLOAD</TabsTrigger>
              <TabsTrigger value="mobile">MOBILE SCAN</TabsTrigger>
            </TabsList>
          </Tabs>
          <div className="min-h-0 flex-1 overflow-y-auto">
            <div className={cn(tab !== "desktop" && "hidden")}>
              <DocumentTileGrid
                ref={desktop}
                open={open}
                active={tab === "desktop"}
                configs={configs}
                mainType={mainType}
                recordId={recordId}
                saved={saved}
                recordData={recordData}
                onPendingChange={setDesktopPending}
                onAttachmentDeleted={onAttachmentDeleted}
              />
            </div>
            <div className={cn(tab !== "mobile" && "hidden")}>
              <MobileScanGrid
                ref={mobile}
                configs={configs}
                mainType={mainType}
                recordId={recordId}
                saved={saved}
                recordData={recordData}
                batchId={() => batchId.current}
                open={open}
                activeTab={tab}
                existingCounts={existingCounts}
                onUploadComplete={onUploadComplete}
                onPendingChange={setMobilePending}
              />
            </div>
          </div>
          <DialogFooter className="items-center sm:justify-between">
            <p className="text-xs text-muted-foreground">Documents uploaded from mobile will be attached to the record when you click Upload.</p>
            <Button disabled={uploading} onClick={() => void uploadAndClose()} data-testid="attach-upload">
              {uploading ? "Uploading..." : pending ? "Upload" : "Close"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <UnsavedChangesDialog
        open={asking}
        onOpenChange={setAsking}
        title="Pending Uploads"
        message="You have pending file uploads. What would you like to do?"
        saveLabel="Save & Close"
        discardLabel="Remove & Close"
        onSave={() => void uploadAndClose()}
        onDiscard={() => {
          mobile.current?.discardAllSessions();
          onOpenChange(false);
        }}
      />
    </>
  );
}
