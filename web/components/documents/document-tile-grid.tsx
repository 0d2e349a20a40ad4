"use client";
// The desktop tab of the attach dialog: one tile per document type holding its staged pages,
// filled from the file picker, dropped files, the document browser and the record's documents.
import { FolderOpen, Plus, Upload } from "lucide-react";
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { buildAttachmentFileName, fileKindOf, toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import { droppedFileName, mimeTypeOfDroppedName } from "@/lib/documents/image-edit";
import { AppLogger } from "@/lib/logger";
import { documentTypeLabel } from "@/lib/records/kinds";
import { deleteAttachment, formatError, readFileBytes, uploadFile, type DocumentConfig, type Id } from "@/lib/server-api";
import { cn } from "@/lib/utils";
import { DocumentBrowser } from "./document-browser";
import { DocumentPagesDialog } from "./document-pages-dialog";
import { DocumentViewer } from "./document-viewer";
import { ImageEditDialog } from "./image-edit-dialog";
import { TilePages } from "./tile-pages";
import { resolveFileUrl } from "./use-file-url";
import { useWindowFileDrop, type DropPosition } from "./use-window-file-drop";

export interface StagedPage {
  key: string;
  type: string;
  status: "UPLOADED" | "PENDING";
  file?: File;
  blobUrl?: string;
  mimeType?: string;
  path?: string;
  resolvedUrl?: string;
  existing?: boolean;
  replacesPath?: string;
}

export interface FinalizedPage {
  path: string;
  type: string;
  existing: boolean;
  replacesPath?: string;
}

export interface DocumentTileGridHandle {
  finalizeUploads: () => Promise<FinalizedPage[]>;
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
  recordData?: Record<string, unknown>;
  onPendingChange?: (pending: boolean) => void;
  onAttachmentDeleted?: (ref: AttachmentRef) => void;
}

type Tiles = Array<[string, StagedPage[]]>;

const withVersion = (url: string) => (url ? `${url}${url.includes("?") ? "&" : "?"}v=${Date.now()}` : url);
const pageName = (p: StagedPage) => p.file?.name ?? p.path ?? "";
const pageUrl = (p: StagedPage) => p.resolvedUrl || p.blobUrl;
const revoke = (p: StagedPage) => p.blobUrl && URL.revokeObjectURL(p.blobUrl);

function localPage(type: string, file: File, key: string = crypto.randomUUID()): StagedPage {
  return { key, type, status: "PENDING", file, blobUrl: URL.createObjectURL(file), mimeType: file.type };
}

export const DocumentTileGrid = forwardRef<DocumentTileGridHandle, DocumentTileGridProps>(function DocumentTileGrid(
  { open, active, configs, mainType, recordId, recordData, onPendingChange, onAttachmentDeleted },
  ref,
) {
  const [tiles, setTiles] = useState<Tiles>([]);
  const tilesRef = useRef<Tiles>([]);
  const detached = useRef(new Set<string>());
  const [hovered, setHovered] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  const [viewer, setViewer] = useState<{ files: string[]; index: number } | null>(null);
  const [pagesOf, setPagesOf] = useState<string | null>(null);
  const [browseFor, setBrowseFor] = useState<string | null>(null);
  const [removing, setRemoving] = useState<{ type: string; key: string } | null>(null);
  const [editing, setEditing] = useState<{ type: string; key: string; file: File } | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const pickFor = useRef<{ type: string; replaceKey?: string } | null>(null);
  const tileEls = useRef(new Map<string, HTMLElement>());
  const frame = useRef<number | null>(null);
  const reading = useRef(false);

  const update = useCallback((fn: (t: Tiles) => Tiles) => {
    tilesRef.current = fn(tilesRef.current);
    setTiles(tilesRef.current);
  }, []);
  const pagesOfType = (type: string) => tilesRef.current.find(([t]) => t === type)?.[1] ?? [];
  const setPages = useCallback(
    (type: string, fn: (pages: StagedPage[]) => StagedPage[]) =>
      update((all) => {
        const at = all.findIndex(([t]) => t === type);
        const next = fn(at === -1 ? [] : all[at][1]);
        if (at === -1) return next.length ? [...all, [type, next]] : all;
        return next.length ? all.map((e, i) => (i === at ? [type, next] : e)) : all.filter((_, i) => i !== at);
      }),
    [update],
  );

  const hasPending = () => tilesRef.current.some(([, pages]) => pages.some((p) => p.file));
  useEffect(() => onPendingChange?.(tiles.some(([, pages]) => pages.some((p) => p.file))), [tiles, onPendingChange]);

  // Closing forgets everything of this opening.
  useEffect(() => {
    if (open) return;
    for (const [, pages] of tilesRef.current) pages.forEach(revoke);
    update(() => []);
    detached.current = new Set();
    setHovered(null);
    setDragging(false);
    setEditing(null);
  }, [open, update]);

  // Pages already on the record.
  const documents = recordData?.documents;
  useEffect(() => {
    if (!open) return;
    const types = new Set(configs.map((c) => c.documentType));
    for (const doc of toAttachmentRefs(documents)) {
      if (!types.has(doc.type) || detached.current.has(doc.path)) continue;
      if (pagesOfType(doc.type).some((p) => p.path === doc.path || p.replacesPath === doc.path)) continue;
      const key = `existing:${doc.path}`;
      setPages(doc.type, (pages) => [...pages, { key, type: doc.type, status: "UPLOADED", path: doc.path, existing: true }]);
      void resolveFileUrl(doc.path).then((url) =>
        setPages(doc.type, (pages) => pages.map((p) => (p.key === key ? { ...p, resolvedUrl: withVersion(url) } : p))),
      );
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, configs, documents, recordId, setPages]);

  const addFiles = useCallback(
    (type: string, files: File[]) => {
      const usable = files.filter((f) => f.size > 0);
      if (usable.length) setPages(type, (pages) => [...pages, ...usable.map((f) => localPage(type, f))]);
      return usable.length;
    },
    [setPages],
  );

  const replacePage = (type: string, key: string, file: File) => {
    if (file.size === 0) return;
    setPages(type, (pages) =>
      pages.map((p) => {
        if (p.key !== key) return p;
        revoke(p);
        return { ...localPage(type, file, key), existing: p.existing, replacesPath: p.replacesPath ?? p.path };
      }),
    );
  };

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
      if (files[0]) replacePage(target.type, target.replaceKey, files[0]);
    } else addFiles(target.type, files);
  };

  const confirmRemove = async () => {
    const target = removing;
    setRemoving(null);
    if (!target) return;
    const page = pagesOfType(target.type).find((p) => p.key === target.key);
    if (!page) return;
    if (page.existing && page.path && recordId != null) {
      try {
        await deleteAttachment(mainType, recordId, page.path);
        detached.current.add(page.path);
        onAttachmentDeleted?.({ path: page.path, type: page.type });
        window.dispatchEvent(new CustomEvent("DATA_CHANGED", { detail: { type: mainType } }));
      } catch (err) {
        AppLogger.error(`Failed to delete attachment for ${target.type}:`, err);
        toast.error(formatError(err));
        return;
      }
    } else if (page.existing && page.path) {
      // An unsaved record's copy of its documents loses the page too.
      detached.current.add(page.path);
      onAttachmentDeleted?.({ path: page.path, type: page.type });
    }
    revoke(page);
    setPages(target.type, (pages) => pages.filter((p) => p.key !== target.key));
    toast.success("Page removed");
  };

  const startEdit = (type: string, index: number) => {
    const page = pagesOfType(type)[index];
    if (!page?.file) return void toast.error("Only newly added pages can be edited — replace it instead.");
    if (fileKindOf(page.file.name, page.file.type) === "pdf") return void toast.error("PDFs can't be edited — open the preview instead.");
    setEditing({ type, key: page.key, file: page.file });
  };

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

  // ---- files dragged from the desktop ----
  const tileAt = (pos: DropPosition): string | null => {
    for (const [type, el] of tileEls.current) {
      const r = el.getBoundingClientRect();
      if (pos.x >= r.left && pos.x <= r.right && pos.y >= r.top && pos.y <= r.bottom) return type;
    }
    return null;
  };
  const hoveredRef = useRef<string | null>(null);
  useWindowFileDrop(open && active, {
    onOver: (pos) => {
      setDragging(true);
      if (frame.current !== null) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        hoveredRef.current = tileAt(pos);
        setHovered(hoveredRef.current);
      });
    },
    onLeave: () => {
      setDragging(false);
      hoveredRef.current = null;
      setHovered(null);
    },
    onDrop: async (paths, pos) => {
      setDragging(false);
      const type = (pos && tileAt(pos)) ?? hoveredRef.current;
      hoveredRef.current = null;
      setHovered(null);
      if (paths.length === 0 || reading.current) return;
      if (!type) return void toast.warning("Hover over a document tile before dropping the file");
      reading.current = true;
      try {
        const files: File[] = [];
        for (const p of paths) {
          const bytes = await readFileBytes(p);
          const name = droppedFileName(p);
          files.push(new File([bytes as BlobPart], name, { type: mimeTypeOfDroppedName(name) }));
        }
        if (addFiles(type, files) === 0) toast.error("File is empty — try again");
      } catch (err) {
        AppLogger.error("Error reading dropped file:", err);
        toast.error(formatError(err));
      } finally {
        reading.current = false;
      }
    },
  });

  // ---- the upload ----
  useImperativeHandle(ref, () => ({
    hasPending,
    markDetached: (path: string) => detached.current.add(path),
    finalizeUploads: async () => {
      const out: FinalizedPage[] = [];
      for (const [type, pages] of tilesRef.current) {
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
              path = await uploadFile(name, new Uint8Array(await page.file.arrayBuffer()));
              if (!path) continue;
              // Uploaded once: a retry after a failed attach sends the stored page, not the file again.
              const stored = path;
              setPages(type, (ps) =>
                ps.map((p) => (p.key === page.key ? (revoke(p), { ...p, file: undefined, blobUrl: undefined, status: "UPLOADED", path: stored }) : p)),
              );
            } catch (err) {
              AppLogger.error(`Failed to upload page for ${type}:`, err);
              toast.error(`Failed to upload ${documentTypeLabel(type)}: ${formatError(err)}`);
              continue;
            }
          }
          if (!path) continue;
          out.push({ path, type, existing: !!page.existing && !page.replacesPath, ...(page.replacesPath ? { replacesPath: page.replacesPath } : {}) });
        }
      }
      return out;
    },
  }));

  const types = configs.map((c) => c.documentType);
  const columns = types.length > 4 ? "grid-cols-3" : "grid-cols-2";
  const removingPage = removing ? pagesOfType(removing.type).find((p) => p.key === removing.key) : undefined;
  const pagesDialogPages = pagesOf ? pagesOfType(pagesOf) : [];
  const asLike = (p: StagedPage) => ({ key: p.key, url: pageUrl(p), name: pageName(p), mimeType: p.mimeType });

  return (
    <div className={cn("grid gap-3", columns)} data-testid="tile-grid">
      <input ref={picker} type="file" accept="image/*,.pdf" className="hidden" data-testid="tile-picker" onChange={onPicked} />
      {configs.map((config) => {
        const type = config.documentType;
        const pages = tiles.find(([t]) => t === type)?.[1] ?? [];
        const isHovered = hovered === type;
        return (
          <div
            key={type}
            ref={(el) => void (el ? tileEls.current.set(type, el) : tileEls.current.delete(type))}
            data-doc-type={type}
            data-testid="doc-tile"
            className={cn(
              "flex flex-col gap-2 rounded-lg border p-2 transition-opacity",
              dragging && hovered && !isHovered && "opacity-40",
              isHovered && "ring-2 ring-primary",
            )}
          >
            <div className="flex items-center gap-2 text-xs font-semibold">
              <span>
                {documentTypeLabel(type)}
                {config.isRequired && <span className="text-red-600"> *</span>}
              </span>
              {pages.length > 0 && (
                <>
                  <span className="ml-auto text-muted-foreground" data-testid="page-count">
                    {pages.length} {pages.length === 1 ? "PAGE" : "PAGES"}
                  </span>
                  <Button size="icon-sm" variant="outline" title="Add another page" onClick={() => openPicker(type)}>
                    <Plus />
                  </Button>
                </>
              )}
            </div>
            <div className="relative aspect-[4/3]">
              {pages.length > 0 ? (
                <>
                  <TilePages
                    pages={pages.map(asLike)}
                    onOpen={(i) => openViewer(type, i)}
                    onRemove={(i) => setRemoving({ type, key: pages[i].key })}
                    onReplace={(i) => openPicker(type, pages[i].key)}
                    canEdit={(i) => !!pages[i].file && fileKindOf(pages[i].file!.name, pages[i].file!.type) === "image"}
                    onEdit={(i) => startEdit(type, i)}
                    onMore={() => setPagesOf(type)}
                  />
                  {isHovered && (
                    <div className="pointer-events-none absolute inset-0 flex items-center justify-center rounded bg-primary/20 text-sm font-semibold">
                      Add to {documentTypeLabel(type)}
                    </div>
                  )}
                </>
              ) : (
                <div
                  role="button"
                  tabIndex={0}
                  onClick={() => openPicker(type)}
                  className="flex h-full flex-col items-center justify-center gap-1 rounded-lg border-2 border-dashed text-center text-xs text-muted-foreground"
                >
                  <Upload className="size-6" />
                  <span className="font-medium">Click to select file</span>
                  <span>PDF or images · several at once</span>
                  <Button
                    size="sm"
                    variant="outline"
                    className="mt-2"
                    onClick={(e) => {
                      e.stopPropagation();
                      setBrowseFor(type);
                    }}
                  >
                    <FolderOpen /> Browse Documents
                  </Button>
                </div>
              )}
            </div>
          </div>
        );
      })}

      <Dialog open={removing !== null} onOpenChange={(o) => !o && setRemoving(null)}>
        <DialogContent className="sm:max-w-sm" showCloseButton={false}>
          <DialogHeader>
            <DialogTitle>Remove this page?</DialogTitle>
            <DialogDescription>
              {removingPage?.existing
                ? "This detaches the page from the record now — the stored file is kept for audit history."
                : "The page has not been uploaded yet, so nothing on the record changes."}
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setRemoving(null)}>
              Cancel
            </Button>
            <Button variant="destructive" onClick={() => void confirmRemove()}>
              Remove
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      {pagesOf && (
        <DocumentPagesDialog
          open
          onOpenChange={(o) => !o && setPagesOf(null)}
          docType={pagesOf}
          pages={pagesDialogPages.map(asLike)}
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
          const key = crypto.randomUUID();
          setPages(type, (pages) => [...pages, { key, type, status: "UPLOADED", path: doc.path }]);
          void resolveFileUrl(doc.path).then((url) =>
            setPages(type, (pages) => pages.map((p) => (p.key === key ? { ...p, resolvedUrl: withVersion(url) } : p))),
          );
          toast.success("Document staged", { description: `Will be attached as ${documentTypeLabel(type)} on upload.` });
        }}
      />

      <ImageEditDialog
        open={editing !== null}
        onOpenChange={(o) => !o && setEditing(null)}
        file={editing?.file ?? null}
        onSave={(file) => {
          if (!editing) return;
          replacePage(editing.type, editing.key, file);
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
