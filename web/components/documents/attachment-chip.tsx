"use client";
// One attached file as a small square: its picture, the first page of a PDF, or an icon.
import { FileText, ImageIcon, X } from "lucide-react";
import { useState } from "react";

import { fileKindOf } from "@/lib/documents";
import { useDocumentMeta } from "@/lib/documents/use-document-meta";
import { cn } from "@/lib/utils";
import { PdfThumbnail } from "./pdf-thumbnail";
import { useFileUrl } from "./use-file-url";

export interface AttachmentChipProps {
  file: string | { path: string; mimeType?: string | null };
  onClick?: () => void;
  onDelete?: () => void;
  onKeyDown?: (e: React.KeyboardEvent) => void;
  size?: "sm" | "md";
  as?: "div" | "button";
}

export function AttachmentChip({ file, onClick, onDelete, onKeyDown, size = "md", as = "div" }: AttachmentChipProps) {
  const path = typeof file === "string" ? file : file.path;
  const given = typeof file === "string" ? undefined : file.mimeType;
  const meta = useDocumentMeta(given ? [] : [path]);
  const url = useFileUrl(path);
  const [broken, setBroken] = useState(false);
  const kind = fileKindOf(path, given ?? meta[path]?.mimeType);
  const Tag = as;
  const icon =
    kind === "pdf" ? <FileText className="size-1/2 text-red-600" /> : <ImageIcon className="size-1/2 text-blue-600" />;
  return (
    <Tag
      {...(as === "button" ? { type: "button" as const } : {})}
      onClick={onClick}
      onKeyDown={onKeyDown}
      data-testid="attachment-chip"
      className={cn(
        "group relative flex shrink-0 items-center justify-center overflow-hidden rounded border bg-muted",
        size === "sm" ? "size-7" : "size-11",
        onClick && "cursor-pointer",
      )}
    >
      {url && !broken && kind === "image" ? (
        // eslint-disable-next-line @next/next/no-img-element
        <img src={url} alt="" loading="lazy" className="h-full w-full object-cover" draggable={false} onError={() => setBroken(true)} />
      ) : url && !broken && kind === "pdf" ? (
        <PdfThumbnail src={url} targetWidth={size === "sm" ? 64 : 128} className="h-full w-full" onError={() => setBroken(true)} />
      ) : (
        icon
      )}
      {onDelete && (
        <span
          role="button"
          title="Remove attachment"
          // Small enough on a small chip that the chip's middle still opens it.
          className={cn(
            "absolute top-0 right-0 hidden items-center justify-center rounded-full bg-destructive text-white group-hover:flex",
            size === "sm" ? "size-3" : "size-4",
          )}
          onClick={(e) => {
            e.stopPropagation();
            onDelete();
          }}
        >
          <X className={size === "sm" ? "size-2.5" : "size-3"} />
        </span>
      )}
    </Tag>
  );
}
