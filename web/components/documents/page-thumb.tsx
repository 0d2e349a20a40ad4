"use client";
// A page of a tile or a pages card: its picture, the first page of a PDF, or an icon.
import { FileText } from "lucide-react";
import { useState } from "react";

import { fileKindOf } from "@/lib/documents";
import { PdfThumbnail } from "./pdf-thumbnail";

export interface PageLike {
  key: string;
  url?: string;
  name: string;
  mimeType?: string | null;
  /** Why the page's upload failed, when it did: shown over the page. */
  failure?: string;
  /** The upload got no answer: it may be stored, and is not called failed. */
  unanswered?: boolean;
}

export function PageThumb({ page, pdfWidth = 480 }: { page: PageLike; pdfWidth?: number }) {
  if (!page.failure) return <PageImage page={page} pdfWidth={pdfWidth} />;
  return (
    <div className="relative h-full w-full">
      <PageImage page={page} pdfWidth={pdfWidth} />
      <div
        data-testid="page-failure"
        data-state={page.unanswered ? "unanswered" : "failed"}
        title={page.failure}
        className="absolute inset-x-0 top-0 line-clamp-2 bg-red-600/90 px-1 py-0.5 text-left text-[10px] leading-tight text-white"
      >
        {page.unanswered ? "Not answered yet" : `Upload failed: ${page.failure}`}
      </div>
    </div>
  );
}

function PageImage({ page, pdfWidth }: { page: PageLike; pdfWidth: number }) {
  const [broken, setBroken] = useState(false);
  const kind = fileKindOf(page.name, page.mimeType);
  if (page.url && !broken && kind === "image") {
    // eslint-disable-next-line @next/next/no-img-element
    return <img src={page.url} alt={page.name} className="h-full w-full object-cover" draggable={false} onError={() => setBroken(true)} />;
  }
  if (page.url && !broken && kind === "pdf") {
    return (
      <div className="relative h-full w-full bg-white">
        <PdfThumbnail src={page.url} targetWidth={pdfWidth} className="h-full w-full" onError={() => setBroken(true)} />
        <span className="absolute top-1 left-1 rounded bg-red-600 px-1 text-[10px] font-bold text-white">PDF</span>
      </div>
    );
  }
  return (
    <div className="flex h-full w-full items-center justify-center text-muted-foreground">
      <FileText className="size-8" />
    </div>
  );
}
