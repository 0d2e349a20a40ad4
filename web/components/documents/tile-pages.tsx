"use client";
// The pages of one tile: at most four cells, the fourth naming how many more there are.
import { Pencil, RefreshCw, Trash2 } from "lucide-react";

import { cn } from "@/lib/utils";
import { PageThumb, type PageLike } from "./page-thumb";

export interface TilePagesProps {
  pages: PageLike[];
  onOpen: (index: number) => void;
  onRemove: (index: number) => void;
  onReplace?: (index: number) => void;
  canEdit?: (index: number) => boolean;
  onEdit?: (index: number) => void;
  onMore: () => void;
}

export function TilePages({ pages, onOpen, onRemove, onReplace, canEdit, onEdit, onMore }: TilePagesProps) {
  const shown = pages.length > 4 ? pages.slice(0, 3) : pages;
  const layout =
    pages.length === 1 ? "grid-cols-1" : pages.length === 2 ? "grid-cols-2" : "grid-cols-2 grid-rows-2";
  return (
    <div className={cn("grid h-full w-full gap-1", layout)}>
      {shown.map((page, i) => (
        <div
          key={page.key}
          data-testid="tile-page"
          className={cn("group relative cursor-pointer overflow-hidden rounded border bg-muted", pages.length === 3 && i === 0 && "row-span-2")}
          onClick={() => onOpen(i)}
        >
          <PageThumb page={page} />
          {pages.length > 1 && (
            <span className="absolute bottom-1 left-1 rounded bg-black/60 px-1.5 text-[10px] font-semibold text-white">{i + 1}</span>
          )}
          <div className="absolute top-1 right-1 hidden gap-1 group-hover:flex">
            {canEdit?.(i) && onEdit && (
              <button type="button" title="Edit image" className="rounded bg-white/90 p-1 shadow" onClick={(e) => (e.stopPropagation(), onEdit(i))}>
                <Pencil className="size-3" />
              </button>
            )}
            {onReplace && (
              <button type="button" title="Replace this page" className="rounded bg-white/90 p-1 shadow" onClick={(e) => (e.stopPropagation(), onReplace(i))}>
                <RefreshCw className="size-3" />
              </button>
            )}
            <button type="button" title="Remove page" className="rounded bg-white/90 p-1 text-red-600 shadow" onClick={(e) => (e.stopPropagation(), onRemove(i))}>
              <Trash2 className="size-3" />
            </button>
          </div>
        </div>
      ))}
      {pages.length > 4 && (
        <button type="button" className="rounded border bg-muted text-sm font-semibold" onClick={onMore}>
          +{pages.length - 3} more
        </button>
      )}
    </div>
  );
}
