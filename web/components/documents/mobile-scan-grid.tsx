"use client";
// The mobile tab of the attach dialog: a QR code per document type that a phone scans to send
// pages, and the pages as they arrive.
import { Check, Loader2, Plus } from "lucide-react";
import { forwardRef, lazy, Suspense, useEffect, useImperativeHandle, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { fileKindOf, type AttachmentRef } from "@/lib/documents";
import { documentTypeLabel } from "@/lib/records/kinds";
import { generateMobileUploadUrl, type DocumentConfig, type Id } from "@/lib/server-api";
import { cn } from "@/lib/utils";
import { DocumentPagesDialog } from "./document-pages-dialog";
import { DocumentViewer } from "./document-viewer";
import { ImageEditDialog } from "./image-edit-dialog";
import { uploadPageEdit } from "./page-edit-upload";
import { TilePages } from "./tile-pages";
import { useMobileUploadSessions, type MobilePage } from "./use-mobile-upload-sessions";

const QRCodeSVG = lazy(() => import("qrcode.react").then((m) => ({ default: m.QRCodeSVG })));

export interface MobileScanGridHandle {
  /** Answers how many sessions could not be attached (their pages stay). */
  finalizeAllSessions: () => Promise<number>;
  hasPending: () => boolean;
  discardAllSessions: () => void;
}

export interface MobileScanGridProps {
  configs: DocumentConfig[];
  mainType: string;
  recordId?: Id | null;
  /** The record exists on the server: completed sessions attach to it. */
  saved?: boolean;
  recordData?: Record<string, unknown>;
  /** The opening's batch id, for pages attached one by one. */
  batchId?: () => string | undefined;
  open: boolean;
  activeTab: string;
  existingCounts: Record<string, number>;
  onUploadComplete?: (ref: AttachmentRef) => void;
  onPendingChange?: (pending: boolean) => void;
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf("/") + 1) || "image.jpg";

function Qr({ url }: { url: string | null }) {
  const spinner = <Loader2 className="size-8 animate-spin text-muted-foreground" />;
  if (!url) return spinner;
  return (
    <Suspense fallback={spinner}>
      <div data-testid="upload-qr" data-url={url} className="bg-white">
        <QRCodeSVG value={url} size={240} level="H" marginSize={0} className="h-auto max-w-full" />
      </div>
    </Suspense>
  );
}

export const MobileScanGrid = forwardRef<MobileScanGridHandle, MobileScanGridProps>(function MobileScanGrid(
  { configs, mainType, recordId, saved = true, recordData, batchId, open, activeTab, existingCounts, onUploadComplete, onPendingChange },
  ref,
) {
  const types = configs.map((c) => c.documentType);
  const m = useMobileUploadSessions({
    open,
    active: activeTab === "mobile",
    types,
    configs,
    mainType,
    recordId,
    saved,
    recordData,
    batchId,
    onUploadComplete,
  });
  const [addFor, setAddFor] = useState<string | null>(null);
  const [pagesOf, setPagesOf] = useState<string | null>(null);
  const [viewer, setViewer] = useState<{ files: string[]; index: number } | null>(null);
  const [editing, setEditing] = useState<{ type: string; page: MobilePage; file: File } | null>(null);
  const [saving, setSaving] = useState(false);

  useImperativeHandle(ref, () => ({ finalizeAllSessions: m.finalizeAll, hasPending: m.hasPending, discardAllSessions: m.discardAll }));
  const pending = Object.values(m.sessions).some((s) => s.pages.length > 0 && s.status !== "COMPLETED");
  useEffect(() => onPendingChange?.(pending), [pending, onPendingChange]);

  const urlOf = (type: string) => {
    const s = m.sessions[type];
    return s && m.baseUrl ? generateMobileUploadUrl(m.baseUrl, s.id) : null;
  };
  const pageAddress = (p: MobilePage) => p.resolvedUrl || `${m.baseUrl ?? ""}/attachments/${p.path}`;

  const openViewer = (type: string, index: number) => {
    const files: string[] = [];
    let at = 0;
    for (const t of types) {
      (m.sessions[t]?.pages ?? []).forEach((p, i) => {
        if (t === type && i === index) at = files.length;
        files.push(pageAddress(p));
      });
    }
    if (files.length) setViewer({ files, index: at });
  };

  const startEdit = async (type: string, page: MobilePage) => {
    if (fileKindOf(page.path) !== "image") return void toast.error("Only images can be edited — remove the page instead.");
    try {
      const res = await fetch(pageAddress(page));
      if (!res.ok) throw new Error(`Failed to fetch image: ${res.status}`);
      const blob = await res.blob();
      setEditing({ type, page, file: new File([blob], lastSegment(page.path), { type: blob.type || "image/jpeg" }) });
    } catch (err) {
      logWriteError("Failed to load image for editing:", err);
      toastWriteError(err);
    }
  };

  const saveEdit = async (file: File) => {
    const target = editing;
    const session = target && m.sessions[target.type];
    if (!target || !session) return;
    const before = target.page.resolvedUrl;
    const preview = URL.createObjectURL(file);
    m.setPagePreview(target.type, target.page.id, preview);
    setSaving(true);
    try {
      const ended = await uploadPageEdit(m.baseUrl ?? "", session.id, target.page.id, target.page.path, file);
      // Stored, or not seen yet after a lost answer: the page shows what the server holds.
      if (ended === "stored") await m.refresh(target.type);
      else m.setPagePreview(target.type, target.page.id, before);
    } finally {
      setSaving(false);
    }
  };

  const columns = types.length > 4 ? "grid-cols-3" : "grid-cols-2";
  return (
    <div className={cn("relative grid gap-3", columns)} data-testid="mobile-grid">
      {saving && (
        <div className="absolute inset-0 z-10 flex items-center justify-center bg-background/60">
          <Loader2 className="size-8 animate-spin" />
        </div>
      )}
      {configs.map((config) => {
        const type = config.documentType;
        const session = m.sessions[type];
        const pages = session?.pages ?? [];
        const onRecord = existingCounts[type] ?? 0;
        return (
          <div key={type} className="flex flex-col gap-2 rounded-lg border p-2" data-testid="mobile-tile" data-doc-type={type}>
            <div className="flex items-center gap-2 text-xs font-semibold">
              <span>
                {documentTypeLabel(type)}
                {config.isRequired && <span className="text-red-600"> *</span>}
              </span>
              <span className="ml-auto flex items-center gap-1 text-muted-foreground">
                {pages.length > 0 ? (
                  <>
                    {pages.length} {pages.length === 1 ? "PAGE" : "PAGES"}
                    <Button size="icon-sm" variant="outline" title="Scan to add another page" onClick={() => setAddFor(type)}>
                      <Plus />
                    </Button>
                  </>
                ) : onRecord > 0 ? (
                  <>
                    <Check className="size-3 text-green-600" /> {onRecord} ON RECORD
                  </>
                ) : session ? (
                  <>
                    <Loader2 className="size-3 animate-spin" /> WAITING
                  </>
                ) : null}
              </span>
            </div>
            {pages.length > 0 && session?.failure && (
              <p className="text-xs text-red-600" data-testid="mobile-failure">
                Not attached: {session.failure}. Click Upload to try again.
              </p>
            )}
            <div className="aspect-[4/3]">
              {pages.length > 0 ? (
                <TilePages
                  pages={pages.map((p) => ({ key: String(p.id), url: pageAddress(p), name: p.path }))}
                  onOpen={(i) => openViewer(type, i)}
                  onRemove={(i) => void m.removePage(type, pages[i].id)}
                  canEdit={(i) => fileKindOf(pages[i].path) === "image"}
                  onEdit={(i) => void startEdit(type, pages[i])}
                  onMore={() => setPagesOf(type)}
                />
              ) : (
                <div
                  role="button"
                  tabIndex={0}
                  title="Show QR code"
                  onClick={() => setAddFor(type)}
                  className="flex h-full items-center justify-center rounded-lg border-2 border-dashed p-3"
                >
                  <Qr url={urlOf(type)} />
                </div>
              )}
            </div>
          </div>
        );
      })}

      <Dialog open={addFor !== null} onOpenChange={(o) => !o && setAddFor(null)}>
        <DialogContent className="sm:max-w-sm">
          <DialogHeader>
            <DialogTitle>Add a page</DialogTitle>
            <DialogDescription>
              Scan with your phone to add another <b>{documentTypeLabel(addFor ?? "")}</b> page. The same code can be used again — pages are
              attached in the order you add them when you click Upload.
            </DialogDescription>
          </DialogHeader>
          <div className="flex justify-center">{addFor && <Qr url={urlOf(addFor)} />}</div>
          <DialogFooter>
            <Button onClick={() => setAddFor(null)}>Done</Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      {pagesOf && (
        <DocumentPagesDialog
          open
          onOpenChange={(o) => !o && setPagesOf(null)}
          docType={pagesOf}
          pages={(m.sessions[pagesOf]?.pages ?? []).map((p) => ({ key: String(p.id), url: pageAddress(p), name: p.path }))}
          onAdd={() => {
            setAddFor(pagesOf);
            setPagesOf(null);
          }}
          onRemove={(i) => void m.removePage(pagesOf, m.sessions[pagesOf].pages[i].id)}
          onPreview={(i) => openViewer(pagesOf, i)}
        />
      )}

      <ImageEditDialog open={editing !== null} onOpenChange={(o) => !o && setEditing(null)} file={editing?.file ?? null} onSave={(file) => void saveEdit(file)} />

      <DocumentViewer files={viewer?.files ?? []} initialIndex={viewer?.index ?? 0} open={viewer !== null} onOpenChange={(o) => !o && setViewer(null)} disableEdit />
    </div>
  );
});
