"use client";
// One document of a compliance cell: the shared chip, whose remove button asks below it first.
import { useState } from "react";

import { AttachmentChip } from "@/components/documents/attachment-chip";
import { Button } from "@/components/ui/button";
import { Popover, PopoverAnchor, PopoverContent } from "@/components/ui/popover";
import { fileBaseName, type AttachmentRef } from "@/lib/documents";

export function RemovableChip({ doc, onOpen, onRemove }: { doc: AttachmentRef; onOpen: () => void; onRemove: () => void }) {
  const [asking, setAsking] = useState(false);
  return (
    <Popover open={asking} onOpenChange={setAsking}>
      <PopoverAnchor asChild>
        <span data-slot="doc-chip" data-path={doc.path} title={fileBaseName(doc.path)} className="inline-flex">
          <AttachmentChip file={doc.path} size="sm" as="button" onClick={onOpen} onDelete={() => setAsking(true)} />
        </span>
      </PopoverAnchor>
      <PopoverContent side="bottom" className="w-48 p-3" onClick={(e) => e.stopPropagation()}>
        <p className="mb-2 text-sm">Remove attachment?</p>
        <div className="flex justify-end gap-2">
          <Button size="sm" variant="outline" autoFocus onClick={() => setAsking(false)}>
            Cancel
          </Button>
          <Button
            size="sm"
            variant="destructive"
            onClick={() => {
              setAsking(false);
              onRemove();
            }}
          >
            Remove
          </Button>
        </div>
      </PopoverContent>
    </Popover>
  );
}
