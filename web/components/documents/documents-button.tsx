"use client";
// A record page's "Documents" header button: the recent documents of the page's kind, also
// opened by the page's documents shortcut.
import { FolderOpen } from "lucide-react";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import type { RecordKind } from "@/lib/server-api";
import { useShortcutAction } from "@/lib/shortcuts/engine";

import { DocumentBrowser } from "./document-browser";

export function DocumentsButton({ entityType }: { entityType: RecordKind }) {
  const [open, setOpen] = useState(false);
  useShortcutAction("docs.open", () => setOpen(true));
  return (
    <>
      <Button size="sm" variant="outline" title="Documents" onClick={() => setOpen(true)}>
        <FolderOpen className="size-4" />
        Documents
      </Button>
      <DocumentBrowser open={open} onOpenChange={setOpen} entityType={entityType} mode="browse" />
    </>
  );
}
