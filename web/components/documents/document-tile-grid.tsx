"use client";
// The desktop tab of the attach dialog: one tile per document type holding its staged pages,
// filled from the file picker, dropped files, the document browser and the record's documents.
import { forwardRef, useEffect, useImperativeHandle, useRef, useState } from "react";
import { toast } from "sonner";

import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { EVENTS } from "@/lib/constants";
import { fileKindOf, toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import { documentTypeLabel } from "@/lib/records/kinds";
import { deleteAttachment, type DocumentConfig, type Id } from "@/lib/server-api";
import { cn } from "@/lib/utils";
import { DocumentBrowser } from "./document-browser";
import { DocumentPagesDialog } from "./document-pages-dialog";
import { DocumentTile, pageLike } from "./document-tile";
import { DocumentViewer } from "./document-viewer";
import { finalizeTileUploads, type FinalizeResult } from "./finalize-tile-uploads";
import { ImageEditDialog } from "./image-edit-dialog";
import { RemovePageDialog } from "./remove-page-dialog";
import { holdsLocalFile, pageUrl, useStagedPages } from "./use-staged-pages";
import { useTileDrop } from "./use-tile-drop";

export type { FinalizedPage, FinalizeResult } from "./finalize-tile-uploads";
export type { StagedPage } from "./use-staged-pages";

export interface DocumentTileGridHandle {
  finalizeUploads: () => Promise<FinalizeResult>;
  hasPending: () => boolean;
  // A replaced path was detached on the server: it stays off the record in this opening.
  markDetached: (path: string) => void;
}

export interface DocumentTileGridProps {
  open: boolean;
  active: boolean;
  configs: DocumentConfig[];
  mainType: string;
  recordId?: Id | null;
  /** The record exists on the server (pages are detached there); else only the caller hears of removals. */
  saved?: boolean;
  recordData?: Record<string, unknown>;
  onPendingChange?: (pending: boolean) => void;
  onAttachmentDeleted?: (ref: AttachmentRef) => void;
}

type PageAt = { type: string; key: string };

export const DocumentTileGrid = forwardRef<DocumentTileGridHandle, DocumentTileGridProps>(function DocumentTileGrid(
  { open, active, configs, mainType, recordId, saved = recordId !== undefined && recordId !== null, recordData, onPendingChange, onAttachmentDeleted },
  ref,
) {
  const staged = useStagedPages();
  const { tiles, tilesRef, pagesOfType } = staged;
  const drop = useTileDrop(open && active, staged.addFiles);
  const detached = useRef(new Set<string>());
  const [viewer, setViewer] = useState<{ files: string[]; index: number } | null>(null);
  const [pagesOf, setPagesOf] = useState<string | null>(null);
  const [browseFor, setBrowseFor] = useState<string | null>(null);
  const [removing, setRemoving] = useState<PageAt | null>(null);
  const [editing, setEditing] = useState<(PageAt & { file: File }) | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const pickFor = useRef<{ type: string; replaceKey?: string } | null>(null);

  useEffect(() => onPendingChange?.(holdsLocalFile(tiles)), [tiles, onPendingChange]);

  // Closing forgets everything of this opening.
  const { clear } = staged;
  const { reset } = drop;
  useEffect(() => {
    if (open) return;
    clear();
    detached.current = new Set();
    reset();
    setEditing(null);
  }, [open, clear, reset]);

  // Pages already on the record.
  const documents = recordData?.documents;
  useEffect(() => {
    if (!open) return;
    const types = new Set(configs.map((c) => c.documentType));
    for (const doc of toAttachmentRefs(documents)) {
      if (!types.has(doc.type) || detached.current.has(doc.path)) continue;
      if (pagesOfType(doc.type).some((p) => p.path === doc.path || p.replacesPath === doc.path)) continue;
      staged.addStored({ key: `existing:${doc.path}`, type: doc.type, status: "UPLOADED", path: doc.path, existing: true });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, configs, documents, recordId]);

  const openPicker = (type: string, replaceKey?: string) => {
    pickFor.current = { type, replaceKey };
    if (picker.current) {
      picker.current.multiple = replaceKey === undefined;
      picker.current.click();
    }
  };

  const onPicked = (e: React.ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(e.target.files ?? []);
    e.target.value = "";
    const target = pickFor.current;
    if (!target) return;
    if (target.replaceKey !== undefined) {
      if (files[0]) staged.replacePage(target.type, target.replaceKey, files[0]);
    } else staged.addFiles(target.type, files);
  };

  const confirmRemove = async () => {
    const target = removing;
    setRemoving(null);
    if (!target) return;
    const page = pagesOfType(target.type).find((p) => p.key === target.key);
    if (!page) return;
    if (page.existing && page.path) {
      if (saved && recordId != null) {
        try {
          await deleteAttachment(mainType, recordId, page.path);
        } catch (err) {
          logWriteError(`Failed to delete attachment for ${target.type}:`, err);
          toastWriteError(err);
          return;
        }
        window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: mainType } }));
      }
      // An unsaved record's copy of its documents loses the page too.
      detached.current.add(page.path);
      onAttachmentDeleted?.({ path: page.path, type: page.type });
    }
    staged.removePage(target.type, target.key);
    toast.success("Page removed");
  };

  const startEdit = (type: string, index: number) => {
    const page = pagesOfType(type)[index];
    if (!page?.file) return void toast.error("Only newly added pages can be edited — replace it instead.");
    if (fileKindOf(page.file.name, page.file.type) === "pdf") return void toast.error("PDFs can't be edited — open the preview instead.");
    setEditing({ type, key: page.key, file: page.file });
  };

  // The viewer goes over every page that has an address, in tile and page order.
  const openViewer = (type: string, index: number) => {
    const all: string[] = [];
    let at = 0;
    for (const [t, pages] of tilesRef.current) {
      pages.forEach((p, i) => {
        const url = pageUrl(p);
        if (!url) return;
        if (t === type && i === index) at = all.length;
        all.push(url);
      });
    }
    if (all.length) setViewer({ files: all, index: at });
  };

  useImperativeHandle(ref, () => ({
    hasPending: () => holdsLocalFile(tilesRef.current),
    markDetached: (path: string) => detached.current.add(path),
    finalizeUploads: () =>
      finalizeTileUploads({ tiles: tilesRef.current, configs, mainType, recordId, recordData, onStored: staged.markUploaded, onFailed: staged.markFailed }),
  }));

  const columns = configs.length > 4 ? "grid-cols-3" : "grid-cols-2";
  const removingPage = removing ? pagesOfType(removing.type).find((p) => p.key === removing.key) : undefined;
  const pagesDialogPages = pagesOf ? pagesOfType(pagesOf) : [];

  return (
    <div className={cn("grid gap-3", columns)} data-testid="tile-grid">
      <input ref={picker} type="file" accept="image/*,.pdf" className="hidden" data-testid="tile-picker" onChange={onPicked} />
      {configs.map((config) => {
        const type = config.documentType;
        return (
          <DocumentTile
            key={type}
            config={config}
            pages={tiles.find(([t]) => t === type)?.[1] ?? []}
            hovered={drop.hovered === type}
            dimmed={drop.dragging && drop.hovered !== null && drop.hovered !== type}
            tileRef={drop.tileRef(type)}
            onPick={(replaceKey) => openPicker(type, replaceKey)}
            onBrowse={() => setBrowseFor(type)}
            onOpen={(i) => openViewer(type, i)}
            onRemove={(key) => setRemoving({ type, key })}
            onEdit={(i) => startEdit(type, i)}
            onMore={() => setPagesOf(type)}
          />
        );
      })}

      <RemovePageDialog open={removing !== null} existing={!!removingPage?.existing} onCancel={() => setRemoving(null)} onRemove={() => void confirmRemove()} />

      {pagesOf && (
        <DocumentPagesDialog
          open
          onOpenChange={(o) => !o && setPagesOf(null)}
          docType={pagesOf}
          pages={pagesDialogPages.map(pageLike)}
          onAdd={() => openPicker(pagesOf)}
          onReplace={(i) => openPicker(pagesOf, pagesDialogPages[i].key)}
          onRemove={(i) => setRemoving({ type: pagesOf, key: pagesDialogPages[i].key })}
          onPreview={(i) => openViewer(pagesOf, i)}
        />
      )}

      <DocumentBrowser
        open={browseFor !== null}
        onOpenChange={(o) => !o && setBrowseFor(null)}
        entityType={mainType}
        mode="browse"
        docType={browseFor ?? undefined}
        onAttach={(doc) => {
          const type = browseFor ?? doc.type;
          staged.addStored({ key: crypto.randomUUID(), type, status: "UPLOADED", path: doc.path });
          toast.success("Document staged", { description: `Will be attached as ${documentTypeLabel(type)} on upload.` });
        }}
      />

      <ImageEditDialog
        open={editing !== null}
        onOpenChange={(o) => !o && setEditing(null)}
        file={editing?.file ?? null}
        onSave={(file) => {
          if (!editing) return;
          staged.replacePage(editing.type, editing.key, file);
          toast.success("Image updated");
        }}
      />

      <DocumentViewer
        files={viewer?.files ?? []}
        initialIndex={viewer?.index ?? 0}
        open={viewer !== null}
        onOpenChange={(o) => !o && setViewer(null)}
        disableEdit
      />
    </div>
  );
});
