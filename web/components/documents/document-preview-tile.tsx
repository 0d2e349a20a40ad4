"use client";
// The documents a change removed and added, as small tiles that open the viewer.
import { FileText, ImageIcon } from "lucide-react";
import { useMemo, useState } from "react";

import { fileBaseName, fileKindOf } from "@/lib/documents";
import { useDocumentMeta } from "@/lib/documents/use-document-meta";
import { cn } from "@/lib/utils";
import { DocumentViewer } from "./document-viewer";
import { PdfThumbnail } from "./pdf-thumbnail";
import { useFileUrl } from "./use-file-url";

type Ref = { path: string; type: string };

function refsOf(value: unknown): Ref[] {
  if (!Array.isArray(value)) return [];
  return value.filter((v): v is Ref => !!v && typeof v === "object" && typeof (v as Ref).path === "string");
}

export interface DocumentPreviewTileProps {
  oldDocuments: unknown;
  newDocuments: unknown;
}

function Tile({ doc, removed, name, mimeType, onOpen }: { doc: Ref; removed: boolean; name: string; mimeType?: string | null; onOpen: () => void }) {
  const url = useFileUrl(doc.path);
  const kind = fileKindOf(doc.path, mimeType);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={`Preview ${name}`}
      onClick={onOpen}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && (e.preventDefault(), onOpen())}
      className="flex w-12 flex-col items-center gap-0.5"
    >
      <div className={cn("flex size-12 items-center justify-center overflow-hidden rounded border", removed && "border-red-500 opacity-50")}>
        {url && kind === "image" ? (
          // eslint-disable-next-line @next/next/no-img-element
          <img src={url} alt="" className="h-full w-full object-cover" />
        ) : url && kind === "pdf" ? (
          <PdfThumbnail src={url} targetWidth={48} className="h-full w-full" />
        ) : kind === "pdf" ? (
          <FileText className="size-5 text-red-600" />
        ) : (
          <ImageIcon className="size-5 text-blue-600" />
        )}
      </div>
      <span className={cn("w-full truncate text-[10px]", removed ? "text-red-600 line-through" : "text-green-700")}>{name}</span>
    </div>
  );
}

export function DocumentPreviewTile({ oldDocuments, newDocuments }: DocumentPreviewTileProps) {
  const [removed, added] = useMemo(() => {
    const before = refsOf(oldDocuments);
    const after = refsOf(newDocuments);
    const a = new Set(after.map((d) => d.path));
    const b = new Set(before.map((d) => d.path));
    return [before.filter((d) => !a.has(d.path)), after.filter((d) => !b.has(d.path))];
  }, [oldDocuments, newDocuments]);
  const all = [...removed, ...added];
  const meta = useDocumentMeta(all.map((d) => d.path));
  const [viewAt, setViewAt] = useState<number | null>(null);
  if (all.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-2" data-testid="document-preview-tile">
      {all.map((d, i) => (
        <Tile
          key={`${d.path}-${i}`}
          doc={d}
          removed={i < removed.length}
          name={meta[d.path]?.originalName || fileBaseName(d.path)}
          mimeType={meta[d.path]?.mimeType}
          onOpen={() => setViewAt(i)}
        />
      ))}
      <DocumentViewer files={all} initialIndex={viewAt ?? 0} open={viewAt !== null} onOpenChange={(o) => !o && setViewAt(null)} />
    </div>
  );
}
