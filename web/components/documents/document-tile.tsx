"use client";
// One document type's tile: its pages (or a dashed square to pick the first), the page count,
// and the drop highlight while files are dragged over it.
import { FolderOpen, Plus, Upload } from "lucide-react";

import { Button } from "@/components/ui/button";
import { fileKindOf } from "@/lib/documents";
import { documentTypeLabel } from "@/lib/records/kinds";
import type { DocumentConfig } from "@/lib/server-api";
import { cn } from "@/lib/utils";

import type { PageLike } from "./page-thumb";
import { TilePages } from "./tile-pages";
import { pageName, pageUrl, type StagedPage } from "./use-staged-pages";

export const pageLike = (p: StagedPage): PageLike => ({ key: p.key, url: pageUrl(p), name: pageName(p), mimeType: p.mimeType, failure: p.failure, unanswered: p.unanswered });

const isLocalImage = (p: StagedPage) => !!p.file && fileKindOf(p.file.name, p.file.type) === "image";

export interface DocumentTileProps {
  config: DocumentConfig;
  pages: StagedPage[];
  hovered: boolean;
  /** Another tile is hovered by a drag: this one is dimmed. */
  dimmed: boolean;
  tileRef: (el: HTMLElement | null) => void;
  onPick: (replaceKey?: string) => void;
  onBrowse: () => void;
  onOpen: (index: number) => void;
  onRemove: (key: string) => void;
  onEdit: (index: number) => void;
  onMore: () => void;
}

export function DocumentTile({ config, pages, hovered, dimmed, tileRef, onPick, onBrowse, onOpen, onRemove, onEdit, onMore }: DocumentTileProps) {
  const type = config.documentType;
  return (
    <div
      ref={tileRef}
      data-doc-type={type}
      data-testid="doc-tile"
      className={cn("flex flex-col gap-2 rounded-lg border p-2 transition-opacity", dimmed && "opacity-40", hovered && "ring-2 ring-primary")}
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
            <Button size="icon-sm" variant="outline" title="Add another page" onClick={() => onPick()}>
              <Plus />
            </Button>
          </>
        )}
      </div>
      <div className="relative aspect-[4/3]">
        {pages.length > 0 ? (
          <>
            <TilePages
              pages={pages.map(pageLike)}
              onOpen={onOpen}
              onRemove={(i) => onRemove(pages[i].key)}
              onReplace={(i) => onPick(pages[i].key)}
              canEdit={(i) => isLocalImage(pages[i])}
              onEdit={onEdit}
              onMore={onMore}
            />
            {hovered && (
              <div className="pointer-events-none absolute inset-0 flex items-center justify-center rounded bg-primary/20 text-sm font-semibold">
                Add to {documentTypeLabel(type)}
              </div>
            )}
          </>
        ) : (
          <div
            role="button"
            tabIndex={0}
            onClick={() => onPick()}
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
                onBrowse();
              }}
            >
              <FolderOpen /> Browse Documents
            </Button>
          </div>
        )}
      </div>
    </div>
  );
}
